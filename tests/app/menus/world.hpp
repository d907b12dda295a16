#pragma once

// A runtime with the state and menu components, scenes written as code, and a few helpers that
// the state and menu tests share.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/components.hpp"
#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/runtime.hpp"
#include "tests/support/app_world.hpp"
#include "tests/support/registry.hpp"

namespace menus_test {

struct World : app_test::AppWorld {
  World() : AppWorld(RegisterStateAndMenus) {
    Empty(app::catalogue::scenes::kMenu);
    EmptyRoutineScenes();
  }
  static void RegisterStateAndMenus(engine::Registry& registry) {
    test_support::RegisterEngine(registry);
    app::RegisterStateComponents(registry);
    app::RegisterMenuComponents(registry);
  }
  app::DataCtrl& Data() { return app::DataCtrl::Instance(*rt); }
  // What the store holds under `key`, type included (a 0 read back as an int may be a string
  // or nothing at all); nullopt when the key is missing.
  std::optional<engine::PrefValue> Stored(std::string_view key) {
    const engine::PrefValue* value = Prefs().Find(key);
    return value ? std::optional<engine::PrefValue>(*value) : std::nullopt;
  }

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
