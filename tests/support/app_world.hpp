#pragma once

// The app wired as the program wires it (host::AppInstance), on a memory store, with scenes
// written as code: the base that every app test's world builds on.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/components.hpp"
#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "hosts/common/app_instance.hpp"

namespace app_test {

// The app's setup for the content folder `content`, on a memory store.
inline host::AppSetup MemorySetup(std::filesystem::path content) {
  host::AppSetup setup;
  setup.content = std::move(content);
  setup.prefs = std::make_unique<engine::MemoryPrefs>();
  return setup;
}

struct AppWorld {
  engine::Registry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<host::AppInstance> app;
  engine::Runtime* rt = nullptr;

  // `registerComponents` fills the registry (every app component unless told otherwise).
  explicit AppWorld(void (*registerComponents)(engine::Registry&) = app::RegisterAppComponents) {
    registerComponents(registry);
    host::AppSetup setup;
    setup.prefs = std::make_unique<engine::MemoryPrefs>();
    setup.registry = &registry;
    setup.scenes = scenes;
    app = std::make_unique<host::AppInstance>(std::move(setup));
    rt = &app->GetRuntime();
  }

  // Adds an empty scene `name`.
  void Empty(std::string_view name) {
    scenes->Scene(std::string(name), [](engine::Runtime&) {});
  }
  // Adds every routine and AR scene of the catalogue, empty, unless a test gives it content.
  void EmptyRoutineScenes() {
    namespace cat = app::catalogue;
    for (const auto& c : cat::kHomeCategories) {
      Empty(c.routineScene);
      Empty(c.arScene);
    }
    for (const auto& m : cat::kMachines) {
      Empty(m.routineScene);
      Empty(m.arScene);
    }
  }
  // Loads `name` as a front end does between frames.
  void Load(std::string_view name, engine::LoadMode mode = engine::LoadMode::Single) {
    rt->LoadScene(std::string(name), mode);
    rt->ApplyPendingLoads();
  }
  void Frame(float dt = 1 / 60.f) { rt->Tick(dt); }
  void Frames(int count, float dt) {
    for (int i = 0; i < count; ++i) rt->Tick(dt);
  }
  // Runs `input` as a button press between frames (a load it asks for is applied after it).
  template <class F>
  void Press(F&& input) {
    rt->Input("press", std::forward<F>(input));
  }
  engine::Prefs& Prefs() { return rt->GetPrefs(); }
  const std::vector<std::string>& Lines() { return rt->GetLog().Lines(); }
  void ClearLog() { rt->GetLog().Clear(); }
  std::string SceneName() const { return rt->ActiveScene() ? rt->ActiveScene()->Name() : ""; }
};

}  // namespace app_test
