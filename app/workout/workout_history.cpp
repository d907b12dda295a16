#include "app/workout/workout_history.hpp"

#include <cmath>

#include "engine/core/history.hpp"

namespace app {

void RecordFinishedWorkout(engine::Runtime& runtime, std::string_view exercise,
                           float totalSeconds) {
  // A total the scene left at 0 or set to nonsense still counts the workout, with no minutes.
  const double minutes =
      std::isfinite(totalSeconds) && totalSeconds > 0 ? static_cast<double>(totalSeconds) / 60 : 0;
  runtime.GetPrefs().GetHistory().Add(
      {engine::FormatRecordTime(runtime.Shared<engine::WallClock>().now()), std::string(exercise),
       minutes});
}

}  // namespace app
