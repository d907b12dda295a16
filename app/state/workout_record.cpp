/*
 * Converts finished workouts to and from the store's generic records. Reading and writing both
 * rely on the order date, exercise, minutes, which must match kWorkoutColumns.
 */
#include "app/state/workout_record.hpp"

namespace app {

engine::StoredRecord ToRecord(const WorkoutRecord& workout) {
  return {workout.when, workout.exercise, workout.minutes};
}

std::vector<WorkoutRecord> Workouts(const engine::Prefs& prefs) {
  std::vector<WorkoutRecord> workouts;
  workouts.reserve(prefs.Records().All().size());
  for (const engine::StoredRecord& record : prefs.Records().All()) {
    // std::get throws when a value holds another type, so records of a different layout are
    // skipped before their parts are taken.
    if (!kWorkoutHistory.Fits(record)) continue;
    workouts.push_back({std::get<std::string>(record[0]), std::get<std::string>(record[1]),
                        std::get<double>(record[2])});
  }
  return workouts;
}

void AddWorkout(engine::Prefs& prefs, const WorkoutRecord& workout) {
  prefs.Records().Add(ToRecord(workout));
}

void ReplaceWorkouts(engine::Prefs& prefs, const std::vector<WorkoutRecord>& workouts) {
  std::vector<engine::StoredRecord> records;
  records.reserve(workouts.size());
  for (const WorkoutRecord& workout : workouts) records.push_back(ToRecord(workout));
  prefs.Records().ReplaceAll(std::move(records));
}

}  // namespace app
