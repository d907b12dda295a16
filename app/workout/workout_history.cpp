#include "app/workout/workout_history.hpp"

#include <cmath>

#include "app/state/progress_rules.hpp"
#include "app/state/workout_record.hpp"

namespace app {

void RecordFinishedWorkout(engine::Runtime& runtime, std::string_view exercise,
                           float totalSeconds) {
  // A total the scene left at 0 or set to nonsense still counts the workout, with no minutes.
  // Made to the rules a progress file is read by, so that an export of it imports again.
  const double minutes = progress_rules::FitMinutes(
      std::isfinite(totalSeconds) && totalSeconds > 0 ? static_cast<double>(totalSeconds) / 60 : 0);
  AddWorkout(runtime.GetPrefs(),
             {progress_rules::FormatRecordTime(runtime.Shared<WallClock>().now()),
              progress_rules::FitExercise(exercise), minutes});
}

}  // namespace app
