// How far the workout timer drifts from the time that really passed.
//
// Runs a 15-minute CtrTiempo through a real Runtime on a jittery frame-time sequence (a fixed
// seed: mostly 60 Hz with noise, some dropped frames and a few long stalls), then on a steady
// 60 Hz, and reports, on the frame the timer finishes, the timer's own total against the exact
// sum of the frame times. Exits 1 when the timer is off by a frame or more, or does not finish
// on the first frame past 900 s.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>

#include "app/workout/sound_effects.hpp"
#include "app/workout/workout_timer.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"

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

// Runs one 15-minute workout on `next` frame times; prints the report and returns whether the
// timer kept to the real time within a frame.
template <class Next>
bool Run(const char* title, Next next) {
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

  const double counted = static_cast<double>(kTotal) - timer->tiempoAMostrarEnSegundos;
  const double drift = counted - wall;
  const double lastFrame = rt.GetTime().deltaTime;
  // It must finish on the first frame that takes the real time past the total.
  const bool onTime = wall > kTotal && wall - lastFrame <= kTotal;
  std::printf("%s\n", title);
  std::printf("  frames:               %lld (longest %.3f s, last %.4f s)\n",
              static_cast<long long>(count), longest, lastFrame);
  std::printf("  sum of frame times:   %.6f s\n", wall);
  std::printf("  timer's total:        %.6f s\n", counted);
  std::printf("  timer - frame times:  %+.6f s (%.2f%% of the last frame)\n", drift,
              100 * std::fabs(drift) / lastFrame);
  std::printf("  finished on time:     %s\n", onTime ? "yes" : "no");
  std::printf("  plain float count:    %+.6f s off\n", (kTotal - naive) - wall);
  std::printf("  runtime's clock:      %+.6f s off\n", rt.GetTime().time - wall);
  return onTime && std::fabs(drift) < lastFrame;
}

}  // namespace

int main() {
  FrameTimes jittery;
  const bool a = Run("jittery frames (fixed seed)", [&] { return jittery.Next(); });
  const bool b = Run("steady 60 Hz", [] { return 1 / 60.f; });
  return a && b ? 0 : 1;
}
