#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/components.hpp"
#include "app/map/floating_pin.hpp"
#include "app/map/map_reload.hpp"
#include "app/map/touch_gestures.hpp"
#include "engine/core/runtime.hpp"
#include "tests/support/app_world.hpp"

namespace {

using engine::LoadMode;
using engine::Runtime;
using testing::ElementsAre;

struct World : app_test::AppWorld {
  World() {
    // A switch that sees every later load, as a kept object does.
    scenes->Scene("Boot", [](Runtime& r) {
      auto& o = r.CreateObject("Gestures");
      o.AddComponent<app::TouchGestureController>();
      r.Keep(o);
    });
    // The map scene holds its own switch, which is gone with the scene.
    scenes->Scene("POIPlacement", [](Runtime& r) {
      r.CreateObject("Gestures").AddComponent<app::TouchGestureController>();
    });
    for (const char* name : {"ZoomableMap", "poiplacement", "Menu"}) {
      scenes->Scene(name, [](Runtime& r) { r.CreateObject("Thing"); });
    }
  }
  // Loads `name` and runs one frame.
  void Load(const std::string& name, engine::LoadMode mode = engine::LoadMode::Single) {
    AppWorld::Load(name, mode);
    Frame();
  }
  bool Switch() {
    // Read as scripts read it: the class field of the registered type.
    const auto* field = registry.Find("TouchGestureController")->FindField("touchGesturesEnabled");
    return *static_cast<bool*>(field->address(nullptr, rt));
  }
};

TEST(TouchGestures, TheSwitchIsOffOnlyAfterPOIPlacementLoadsAndStartsOn) {
  World w;
  EXPECT_TRUE(w.Switch());
  w.Load("Boot");
  struct Step {
    const char* scene;
    LoadMode mode;
    bool expected;
  };
  const Step steps[] = {
      {"POIPlacement", LoadMode::Single, false},   {"ZoomableMap", LoadMode::Single, true},
      {"POIPlacement", LoadMode::Single, false},   {"poiplacement", LoadMode::Single, true},
      {"POIPlacement", LoadMode::Additive, false}, {"Menu", LoadMode::Additive, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.scene);
    w.Load(s.scene, s.mode);
    EXPECT_EQ(w.Switch(), s.expected);
  }
}

TEST(TouchGestures, AControllerSeesOnlyLoadsAfterItsFirstFrameAndTheSwitchOutlivesIt) {
  World w;
  w.Load("POIPlacement");  // its own load is reported before its first frame
  EXPECT_TRUE(w.Switch());
  // The old controller is destroyed by the unload before this load is reported, and the new
  // one has not had its first frame yet.
  w.Load("POIPlacement");
  EXPECT_TRUE(w.Switch());
  w.Load("Boot");
  w.Load("POIPlacement");
  EXPECT_FALSE(w.Switch());
  w.rt->DestroyNow(*w.rt->KeptObjects().front());  // the kept one goes; the scene's goes next
  w.Load("Menu");
  EXPECT_FALSE(w.Switch());
  EXPECT_EQ(w.rt->sceneLoaded.Count(), 0u);
}

TEST(MapPin, ItFloatsAboutHeightFifteenOnTheFixedClock) {
  World w;
  engine::Object* pin = nullptr;
  w.scenes->Scene("Pins", [&](Runtime& r) {
    pin = &r.CreateObject("Pin");
    pin->SetPosition({4, 3, -2});
    pin->AddComponent<app::EventPointer>();
  });
  w.rt->LoadScene("Pins");
  w.rt->ApplyPendingLoads();
  w.rt->Tick(0.01f);  // no fixed step has run: the clock reads 0
  ASSERT_EQ(w.rt->GetTime().fixedTime, 0.0f);
  EXPECT_EQ(pin->Position(), (engine::Vec3{4, 15, -2}));
  // Quarter periods of the 4 s float: 1 s up at 17, 2 s back at 15, 3 s down at 13.
  const float expected[] = {17, 15, 13, 15};
  for (float y : expected) {
    for (int i = 0; i < 50; ++i) w.rt->Tick(0.02f);
    EXPECT_NEAR(pin->Position().y, y, 1e-3);
    EXPECT_EQ(pin->Position().x, 4);
    EXPECT_EQ(pin->Position().z, -2);
  }
}

TEST(MapPin, ThePhaseWaitsForFixedStepsWhileTheTurnFollowsFrameTime) {
  for (int fps : {30, 60, 200}) {
    SCOPED_TRACE(fps);
    World w;
    engine::Object* pin = nullptr;
    w.scenes->Scene("Pins", [&](Runtime& r) {
      pin = &r.CreateObject("Pin");
      pin->AddComponent<app::EventPointer>();
    });
    w.rt->LoadScene("Pins");
    w.rt->ApplyPendingLoads();
    for (int i = 0; i < fps; ++i) {
      w.rt->Tick(1.0f / static_cast<float>(fps));
      if (w.rt->GetTime().fixedTime == 0) {
        EXPECT_EQ(pin->Position().y, 15);
      }
    }
    // One second at any frame rate: 50 degrees about the up axis.
    const engine::Quat turn = engine::AngleAxis(50, {0, 1, 0});
    EXPECT_NEAR(pin->Rotation().y, turn.y, 1e-4);
    EXPECT_NEAR(pin->Rotation().w, turn.w, 1e-4);
  }
}

TEST(MapReload, ResetTheGameReloadsZoomableMapFromScratch) {
  World w;
  app::Reload* reload = nullptr;
  w.scenes->Scene("ZoomableMap", [&](Runtime& r) {
    reload = &r.CreateObject("Reload").AddComponent<app::Reload>();
  });
  w.Load("ZoomableMap");
  const int first = w.rt->ActiveScene()->Handle();
  // The old button's object is gone and a new one stands in its place (its memory may be
  // reused, so the handle tells them apart, not the address).
  engine::Ref<engine::Object> old = &reload->GetObject();
  w.rt->Input("press", [&] { reload->ResetTheGame(); });
  EXPECT_EQ(w.rt->ActiveScene()->Name(), "ZoomableMap");
  EXPECT_NE(w.rt->ActiveScene()->Handle(), first);
  EXPECT_FALSE(old.IsSet());
  EXPECT_EQ(w.rt->CountPath("Reload"), 1);
  EXPECT_THAT(w.rt->GetLog().Lines(), ElementsAre("The buton is working"));
}

}  // namespace
