#pragma once

// A runtime with the state and menu components, scenes written as code, and a few helpers that
// the state and menu tests share.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/components.hpp"
#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"

namespace menus_test {

struct World {
  engine::Registry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<engine::Runtime> rt;

  World() {
    app::RegisterStateComponents(registry);
    app::RegisterMenuComponents(registry);
    rt = std::make_unique<engine::Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(scenes);
    // Every scene the code opens exists, empty, unless a test gives it content.
    namespace cat = app::catalogue;
    Empty(cat::scenes::kMenu);
    for (const auto& c : cat::kHomeCategories) {
      Empty(c.routineScene);
      Empty(c.arScene);
    }
    for (const auto& m : cat::kMachines) {
      Empty(m.routineScene);
      Empty(m.arScene);
    }
  }

  void Empty(std::string_view name) {
    scenes->Scene(std::string(name), [](engine::Runtime&) {});
  }
  // Loads `name` as a front end does between frames.
  void Load(std::string_view name) {
    rt->LoadScene(std::string(name));
    rt->ApplyPendingLoads();
  }
  void Frame() { rt->Tick(1 / 60.f); }
  // Runs `input` as a button press between frames (a load it asks for is applied after it).
  template <class F>
  void Press(F&& input) {
    rt->Input("press", std::forward<F>(input));
  }
  engine::Prefs& Prefs() { return rt->GetPrefs(); }
  const std::vector<std::string>& Lines() { return rt->GetLog().Lines(); }
  void ClearLog() { rt->GetLog().Clear(); }
  std::string SceneName() const { return rt->ActiveScene() ? rt->ActiveScene()->Name() : ""; }
  app::DataCtrl& Data() { return app::DataCtrl::Instance(*rt); }

  // Adds a controller (on an object "Data") to the scene being built; `firstBoot` as content
  // would configure it. 1 keeps its enabling from seeding the store.
  static app::DataCtrl& AddController(engine::Runtime& rt, int firstBoot = 1) {
    auto& c = rt.CreateObject("Data").AddComponent<app::DataCtrl>();
    c.firstBoot = firstBoot;
    return c;
  }
  // Loads a scene "Boot" holding just a controller, runs one frame when `firstFrame` (the
  // state every later screen of a run finds), then clears the log. Without that frame, and
  // with firstBoot 1, the store is still empty.
  void Boot(bool firstFrame = true, int firstBoot = 1) {
    scenes->Scene("Boot", [firstBoot](engine::Runtime& r) { AddController(r, firstBoot); });
    Load("Boot");
    if (firstFrame) Frame();
    ClearLog();
  }
};

}  // namespace menus_test
