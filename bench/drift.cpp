#include "bench/drift.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "app/workout/sound_effects.hpp"
#include "app/workout/workout_timer.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"

namespace bench {

namespace {

constexpr float kTotal = 900;

// Frame durations as a phone delivers them: 60 Hz with a little noise, now and then a dropped
// frame or two, and rarely a stall of a quarter to half a second.
class FrameTimes {
 public:
  float Next() {
    const double u = Uniform();
    double dt = 1.0 / 60 + (Uniform() - 0.5) * 0.004;
    if (u < 0.002) {
      dt = 0.25 + Uniform() * 0.25;
    } else if (u < 0.05) {
      dt = (1 + (u < 0.02 ? 2 : 1)) / 60.0 + Uniform() * 0.002;
    }
    return static_cast<float>(dt);
  }

 private:
  // Uniform in [0, 1), from the engine's raw bits so that every standard library agrees.
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  std::mt19937_64 engine_{20240915};
};

template <class Next>
DriftRun Run(Next next) {
  auto scenes = std::make_shared<engine::CodeScenes>();
  app::CtrTiempo* timer = nullptr;
  scenes->Scene("Cronometro", [&](engine::Runtime& rt) {
    auto& effects = rt.CreateObject("Sonido");
    effects.AddComponent<engine::AudioSource>();
    effects.AddComponent<app::ControladorSonido>();
    timer = &rt.CreateObject("Timer").AddComponent<app::CtrTiempo>();
    timer->myText = &rt.CreateObject("Reloj").AddComponent<engine::Text>();
    timer->imagen = &rt.CreateObject("Relleno").AddComponent<engine::Image>();
    timer->pausaBtn = &rt.CreateObject("Pausa");
    timer->continuarBtn = &rt.CreateObject("Continuar");
    timer->inicia = &rt.CreateObject("Inicia");
    timer->tiempoInical = kTotal;
    timer->escalaDeTiempo = 1;
    timer->rutina = "burpee";  // finishing writes nothing to the store
  });
  host::AppSetup setup;
  setup.prefs = std::make_unique<engine::MemoryPrefs>();
  setup.scenes = scenes;
  host::AppInstance app(std::move(setup));
  engine::Runtime& rt = app.GetRuntime();
  app.Load("Cronometro");
  rt.Tick(0);
  rt.Input("press", [&] { timer->Reiniciar(); });

  double wall = 0;       // exact sum of the frame times
  float naive = kTotal;  // the same count kept by plain float subtraction, for comparison
  float longest = 0;
  std::int64_t count = 0;
  while (!timer->estaPausado && count < 1000000) {
    const float dt = next();
    rt.Tick(dt);
    wall += dt;
    naive -= dt;
    longest = std::fmax(longest, dt);
    ++count;
  }

  DriftRun run;
  run.frames = count;
  run.longest = longest;
  run.lastFrame = rt.GetTime().deltaTime;
  run.wall = wall;
  run.counted = static_cast<double>(kTotal) - timer->tiempoAMostrarEnSegundos;
  run.naiveOff = (kTotal - naive) - wall;
  run.clockOff = rt.GetTime().time - wall;
  // It must finish on the first frame that takes the real time past the total.
  run.onTime = wall > kTotal && wall - run.lastFrame <= kTotal;
  return run;
}

}  // namespace

DriftRun RunTimerDrift(bool jittery) {
  if (!jittery) return Run([] { return 1 / 60.f; });
  FrameTimes times;
  return Run([&] { return times.Next(); });
}

}  // namespace bench
