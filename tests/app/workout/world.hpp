#pragma once

// A runtime with the app's components, scenes written as code, and the objects a workout
// scene is made of, shared by the workout tests.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "app/components.hpp"
#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "app/workout/sound_effects.hpp"
#include "app/workout/workout_timer.hpp"
#include "engine/core/asset_handle.hpp"
#include "engine/core/event_list.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "tests/support/app_world.hpp"

namespace workout_test {

// An asset handle as content would give it.
template <class Handle>
Handle Asset(engine::AssetKind kind, std::string name) {
  auto data = std::make_shared<engine::AssetData>();
  data->kind = kind;
  data->name = std::move(name);
  return Handle(data);
}
inline engine::AudioClip Clip(std::string name) {
  return Asset<engine::AudioClip>(engine::AssetKind::AudioClip, std::move(name));
}
inline engine::Picture Picture(std::string name) {
  return Asset<engine::Picture>(engine::AssetKind::Picture, std::move(name));
}

// A workout timer with every object its operations touch.
struct TimerParts {
  app::CtrTiempo* timer = nullptr;
  engine::Text* label = nullptr;
  engine::Image* fill = nullptr;
  engine::Object* pausa = nullptr;
  engine::Object* continuar = nullptr;
  engine::Object* inicia = nullptr;
  engine::AudioSource* effects = nullptr;  // the sound-effect player's own player
};

struct World : app_test::AppWorld {
  World() {
    // Every scene the workout code opens exists, empty, unless a test gives it content.
    Empty(app::catalogue::scenes::kSelectTiempo);
    Empty(app::catalogue::scenes::kCronometro);
    EmptyRoutineScenes();
  }

  // Presses a button bound in content to `method` of `target` (with `arg` when it takes one):
  // errors then name the method, as they do for a real button.
  void Click(engine::Component& target, const std::string& method, engine::MethodArg arg = {}) {
    engine::Binding binding;
    binding.target = &target;
    binding.method = registry.Find(std::type_index(typeid(target)))->FindMethod(method);
    binding.arg = std::move(arg);
    binding.hasArg = !std::holds_alternative<std::monostate>(binding.arg);
    engine::EventList button;
    button.bindings.push_back(binding);
    rt->Input("press", [&] { button.Invoke(*rt); });
  }
  bool Paused() { return engine::AudioPaused(*rt); }

  // A DataCtrl on "Data" that does not seed the store when enabled.
  static app::DataCtrl& AddController(engine::Runtime& r) {
    auto& c = r.CreateObject("Data").AddComponent<app::DataCtrl>();
    c.firstBoot = 1;
    return c;
  }
  // A ControladorSonido on "Sonido" with its own player.
  static engine::AudioSource& AddSoundEffects(engine::Runtime& r) {
    auto& o = r.CreateObject("Sonido");
    auto& player = o.AddComponent<engine::AudioSource>();
    o.AddComponent<app::ControladorSonido>();
    return player;
  }
  // A workout timer on "Timer" with its label, fill, buttons and end sound, plus the scene's
  // sound-effect player; `configure` sets content values before the scene starts.
  template <class Configure>
  static TimerParts AddTimer(engine::Runtime& r, Configure configure) {
    TimerParts p;
    auto& canvas = r.CreateObject("Canvas");
    p.label = &r.CreateObject("Reloj", &canvas).AddComponent<engine::Text>();
    p.fill = &r.CreateObject("Relleno", &canvas).AddComponent<engine::Image>();
    p.pausa = &r.CreateObject("Pausa", &canvas);
    p.continuar = &r.CreateObject("Continuar", &canvas);
    p.inicia = &r.CreateObject("Inicia", &canvas);
    p.effects = &AddSoundEffects(r);
    p.timer = &r.CreateObject("Timer").AddComponent<app::CtrTiempo>();
    p.timer->myText = p.label;
    p.timer->imagen = p.fill;
    p.timer->pausaBtn = p.pausa;
    p.timer->continuarBtn = p.continuar;
    p.timer->inicia = p.inicia;
    p.timer->tiempoTerminado = Clip("fin.wav");
    p.timer->escalaDeTiempo = 1;
    configure(*p.timer);
    return p;
  }
  // Builds scene "Workout" with a DataCtrl and a timer, loads it and runs its first frame.
  template <class Configure>
  TimerParts StartTimer(Configure configure) {
    TimerParts parts;
    scenes->Scene("Workout", [&](engine::Runtime& r) {
      AddController(r);
      parts = AddTimer(r, configure);
    });
    Load("Workout");
    Frame(0);
    ClearLog();
    return parts;
  }
  TimerParts StartTimer() {
    return StartTimer([](app::CtrTiempo&) {});
  }
};

}  // namespace workout_test
