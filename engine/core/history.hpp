#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace engine {

// One finished workout as the history keeps it (what its parts may hold is the app's rule).
struct WorkoutRecord {
  std::string when;      // local date and time, "YYYY-MM-DD HH:MM:SS"
  std::string exercise;  // the exercise id that was timed
  double minutes = 0;    // the workout's total time

  friend bool operator==(const WorkoutRecord&, const WorkoutRecord&) = default;
};

// The workouts finished so far, oldest first. It lives beside the preference store: what is
// added during a frame is made durable by the same commit as that frame's preference writes.
class History {
 public:
  // Every record, oldest first.
  const std::vector<WorkoutRecord>& Records() const { return records_; }
  // Appends `record`; it stays pending until the next commit.
  void Add(WorkoutRecord record);
  // Replaces every record with `records` at the next commit (all or nothing, with the prefs).
  void ReplaceAll(std::vector<WorkoutRecord> records);

  // For stores. Whether something awaits the next commit.
  bool HasPending() const { return pending_; }
  // Whether the next commit must first remove what is stored.
  bool Replacing() const { return replacing_; }
  // What the next commit must add: every record when replacing, else those added since.
  std::span<const WorkoutRecord> Pending() const;
  // Marks what was pending as durable.
  void MarkCommitted();
  // Takes the records a store holds; nothing is pending afterwards.
  void Load(std::vector<WorkoutRecord> records);

 private:
  std::vector<WorkoutRecord> records_;
  std::size_t committed_ = 0;  // records_[0, committed_) are durable
  bool replacing_ = false;
  bool pending_ = false;  // replacing_, or records past committed_
};

}  // namespace engine
