#pragma once

#include <string>
#include <vector>

#include "engine/core/prefs.hpp"
#include "engine/core/records.hpp"

namespace app {

// One finished workout as the history keeps it (what its parts may hold: progress_rules).
struct WorkoutRecord {
  std::string when;      // local date and time, "YYYY-MM-DD HH:MM:SS"
  std::string exercise;  // the exercise id that was timed
  double minutes = 0;    // the workout's total time

  friend bool operator==(const WorkoutRecord&, const WorkoutRecord&) = default;
};

// How a store keeps the finished workouts: the "history" records, with the date under "at".
inline constexpr engine::RecordLayout::Column kWorkoutColumns[] = {
    {"at", engine::RecordLayout::Kind::Text},
    {"exercise", engine::RecordLayout::Kind::Text},
    {"minutes", engine::RecordLayout::Kind::Number},
};
inline constexpr engine::RecordLayout kWorkoutHistory{"history", kWorkoutColumns};

engine::StoredRecord ToRecord(const WorkoutRecord& workout);
// The workouts the store holds, oldest first (a record of another layout is not one).
std::vector<WorkoutRecord> Workouts(const engine::Prefs& prefs);
// Appends `workout`; it is made durable by the store's next commit.
void AddWorkout(engine::Prefs& prefs, const WorkoutRecord& workout);
// Replaces every workout with `workouts` at the next commit.
void ReplaceWorkouts(engine::Prefs& prefs, const std::vector<WorkoutRecord>& workouts);

}  // namespace app
