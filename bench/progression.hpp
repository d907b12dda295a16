#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/workout/workout_timer.hpp"
#include "engine/core/runtime.hpp"

namespace bench {

// What a headless progression came to.
struct ProgressionResult {
  long frames = 0;        // frames run by the workouts, loads and first frames included
  double seconds = 0;     // wall time of those frames
  double cpuSeconds = 0;  // the process's processor time over them (waits for the disk left out)
  int workouts = 0;       // workouts that ran out and wrote their exercise as finished
  std::string error;      // empty when every workout finished as it should
};

// Starts the app on `content` with its store in the empty folder `data` (start scene and one
// frame), then runs the first `workouts` home exercises of the chain, in order: each loads its
// routine scene with "Ejercicio" set and a 5-minute duration, presses the timer's start button
// and runs 60 Hz frames until the timer runs out (and unlocks the next exercise).
ProgressionResult RunProgression(const std::filesystem::path& content,
                                 const std::filesystem::path& data, int workouts);

// The workout timer of exercise `id` on an active object of the loaded scenes, or nullptr.
app::CtrTiempo* TimerOf(engine::Runtime& rt, std::string_view id);

}  // namespace bench
