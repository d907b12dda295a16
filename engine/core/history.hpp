#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One finished workout as the history keeps it.
struct WorkoutRecord {
  std::string when;      // local date and time, "YYYY-MM-DD HH:MM:SS"
  std::string exercise;  // the exercise id that was timed
  double minutes = 0;    // the workout's total time

  friend bool operator==(const WorkoutRecord&, const WorkoutRecord&) = default;
};

// Whether `when` reads "YYYY-MM-DD HH:MM:SS" and names a real day and time (years 0000 to 9999).
bool IsRecordTime(std::string_view when);
// The first and last record times there are.
inline constexpr std::string_view kFirstRecordTime = "0000-01-01 00:00:00";
inline constexpr std::string_view kLastRecordTime = "9999-12-31 23:59:59";
// `moment` in local time as "YYYY-MM-DD HH:MM:SS"; a moment before or after the years a record
// time holds (a clock that jumped) is dated by the first or last record time.
std::string FormatRecordTime(std::time_t moment);
// `when` as a record time: itself when it is one; a date of a year past 9999 the last record
// time; anything else (an older version's date of a clock gone wrong) the first.
std::string FitRecordTime(std::string_view when);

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

// The wall clock the app dates its records by; a front end or a test may set another.
struct WallClock {
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

}  // namespace engine
