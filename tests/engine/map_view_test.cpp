#include "engine/ui/map_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"
#include "tests/support/registry.hpp"

namespace {

using engine::TouchPhase;

// A map camera 100 units up over the origin, looking down at 60 degrees.
struct MapScene {
  test_support::EngineRegistry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<engine::Runtime> rt;
  engine::MapView* view = nullptr;

  MapScene() {
    rt = std::make_unique<engine::Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(scenes);
    scenes->Scene("Map", [this](engine::Runtime& r) {
      auto& camera = r.CreateObject("Camera");
      camera.AddComponent<engine::Camera>();
      view = &camera.AddComponent<engine::MapView>();
      view->height = 100;
    });
    rt->LoadScene("Map");
    rt->ApplyPendingLoads();
  }
  // One frame with the fingers as given, then the touches move on as a front end leaves them.
  void Frame(std::initializer_list<engine::Touch> fingers) {
    auto& touches = rt->Shared<engine::Touches>();
    for (const auto& t : fingers) touches.Set(t.fingerId, t.phase, t.x, t.y);
    rt->Tick(1.0f / 60);
    touches.Advance();
  }
};

TEST(MapView, ADragPansAndAPinchZoomsWithinItsLimits) {
  MapScene s;
  s.Frame({});
  const auto& camera = s.view->GetObject();
  EXPECT_NEAR(camera.Position().y, 100, 1e-3);
  EXPECT_NEAR(camera.Position().z, -100 / std::sqrt(3.0f), 1e-3);  // looking at the origin

  // Dragging right by 192 px moves the view left by that many ground units per pixel.
  s.Frame({{0, TouchPhase::Began, 500, 900}});
  s.Frame({{0, TouchPhase::Moved, 692, 900}});
  s.Frame({{0, TouchPhase::Ended, 692, 900}});
  const float perPixel = 2 * 100 * std::tan(3.14159265f / 6) / 1920;
  EXPECT_NEAR(s.view->x, -192 * perPixel, 1e-3);
  EXPECT_NEAR(camera.Position().x, -192 * perPixel, 1e-3);
  EXPECT_NEAR(s.view->z, 0, 1e-6);

  // Fingers spreading to twice their distance halve the height; pinching far is clamped.
  s.Frame({{1, TouchPhase::Began, 400, 900}, {2, TouchPhase::Began, 600, 900}});
  s.Frame({{1, TouchPhase::Moved, 300, 900}, {2, TouchPhase::Moved, 700, 900}});
  EXPECT_NEAR(s.view->height, 50, 1e-3);
  EXPECT_NEAR(camera.Position().y, 50, 1e-3);
  s.Frame({{1, TouchPhase::Moved, 499, 900}, {2, TouchPhase::Moved, 501, 900}});
  EXPECT_EQ(s.view->height, s.view->maxHeight);
  // A finger that only just began moves nothing.
  s.Frame({{1, TouchPhase::Ended, 499, 900}, {2, TouchPhase::Ended, 501, 900}});
  const float x = s.view->x;
  s.Frame({{3, TouchPhase::Began, 100, 100}});
  EXPECT_EQ(s.view->x, x);
}

}  // namespace

namespace {

TEST(Touches, AFingerLiftedBeforeAnyFrameSawItBeginBeginsThenEndsInTheNextFrame) {
  engine::Touches touches;
  touches.Set(0, TouchPhase::Began, 540, 960);
  touches.Set(0, TouchPhase::Ended, 540, 960);
  ASSERT_EQ(touches.Count(), 1);
  EXPECT_EQ(touches.Get(0).phase, TouchPhase::Began);
  touches.Advance();
  ASSERT_EQ(touches.Count(), 1);
  EXPECT_EQ(touches.Get(0).phase, TouchPhase::Ended);
  touches.Advance();
  EXPECT_EQ(touches.Count(), 0);

  // Seen begun, it ends at once; a canceled one likewise.
  touches.Set(1, TouchPhase::Began, 0, 0);
  touches.Advance();
  touches.Set(1, TouchPhase::Canceled, 0, 0);
  EXPECT_EQ(touches.Get(0).phase, TouchPhase::Canceled);
  touches.Advance();
  EXPECT_EQ(touches.Count(), 0);
}

}  // namespace
