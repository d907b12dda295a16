/*
 * Drives the real app without a person at the controls and measures what a chain of workouts costs
 * in wall time and processor time. Each round stores the exercise choice in the preferences, loads
 * its scene, finds the live timer through the object tree, clicks its start button and ticks fixed
 * frames until the timer pauses itself. The preferences are then read back to confirm the unlock.
 * The first failure ends the chain with its reason in the result.
 */
#include "bench/progression.hpp"

#include <time.h>

#include <chrono>
#include <memory>

#include "app/state/catalogue.hpp"
#include "app/workout/workout_timer.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"

namespace bench {

namespace cat = app::catalogue;

namespace {

constexpr float kFrame = 1.0f / 60;
// Must agree with the "5" minutes stored in the preferences below. The frame cap derives from it:
// (300 + 2) * 60 = 18120 frames, against about 18000 for the workout itself.
constexpr float kWorkoutSeconds = 300;
// A timer that has not run out two seconds after its time has failed.
constexpr long kFrameCap = static_cast<long>((kWorkoutSeconds + 2) * 60);

// Processor time of this process so far, user and system.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

// The running timer of exercise `id` in the loaded scenes, or nullptr.
app::CtrTiempo* TimerOf(engine::Runtime& rt, std::string_view id) {
  app::CtrTiempo* found = nullptr;
  rt.ForEachObject([&](engine::Object& o) {
    if (auto* timer = o.GetComponent<app::CtrTiempo>();
        timer && o.ActiveInHierarchy() && timer->rutina == id) {
      found = timer;
    }
    return found == nullptr;
  });
  return found;
}

ProgressionResult RunProgression(const std::filesystem::path& content,
                                 const std::filesystem::path& data, int workouts) {
  ProgressionResult result;
  host::AppSetup setup;
  setup.content = content;
  setup.data = data;
  host::AppInstance app(std::move(setup));
  engine::Runtime& rt = app.GetRuntime();
  if (std::string why = app.Start(); !why.empty()) {
    result.error = why;
    return result;
  }
  rt.Tick(kFrame);

  // Both clocks start after the app's start and first frame, so neither counts towards the
  // measured times.
  const auto began = std::chrono::steady_clock::now();
  const double cpuBegan = ProcessSeconds();
  // Asking for more workouts than there are home exercises stops at the last one; zero or less
  // runs none.
  for (int n = 0; n < workouts && n < static_cast<int>(cat::kHomeExercises.size()); ++n) {
    const cat::HomeExercise& exercise = cat::kHomeExercises[n];
    const std::string id(exercise.id);
    const std::string scene(cat::HomeCategoryOf(exercise.category).routineScene);
    engine::Prefs& prefs = rt.GetPrefs();
    rt.Input("pref", [&] {
      prefs.SetString(cat::keys::kEjercicio, id);
      prefs.SetString(cat::keys::kTiempoDeEjecucion, "5");
    });
    rt.Input("load", [&] { rt.LoadScene(scene); });
    if (!rt.ActiveScene() || rt.ActiveScene()->Name() != scene) {
      result.error = "scene " + scene + " did not load";
      break;
    }
    // First frames: the screen opens the stored exercise's panel and the timer reads its time.
    for (int i = 0; i < 2; ++i, ++result.frames) rt.Tick(kFrame);
    app::CtrTiempo* timer = TimerOf(rt, id);
    engine::Button* startButton =
        timer && timer->inicia ? timer->inicia->GetComponent<engine::Button>() : nullptr;
    if (!startButton) {
      result.error = "no running timer with a start button for \"" + id + "\" in " + scene;
      break;
    }
    rt.Input("press", [&] { startButton->Click(); });
    // The timer pauses itself when it runs out.
    long frames = 0;
    while (!timer->estaPausado && frames < kFrameCap) {
      rt.Tick(kFrame);
      ++frames;
    }
    result.frames += frames;
    // A pause alone does not prove the end, and the loop may also have stopped at the cap, so the
    // remaining time must have gone below zero.
    const bool ranOut = timer->tiempoAMostrarEnSegundos < 0;
    // An exercise without `finishingSets` has no flag to check and counts as unlocked.
    const bool unlocked =
        !exercise.finishingSets || (prefs.GetInt(*exercise.finishingSets) == 1 &&
                                    prefs.GetString(cat::keys::kEjercicioTerminado) == id);
    if (!ranOut || !unlocked) {
      result.error = "the timer of \"" + id + "\" did not run out and unlock the next exercise";
      break;
    }
    ++result.workouts;
  }
  // Also reached after a break, so a failed chain still reports the time it used.
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  result.cpuSeconds = ProcessSeconds() - cpuBegan;
  return result;
}

}  // namespace bench
