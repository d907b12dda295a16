/*
 * Plays AR placement sessions frame by frame and checks what shows after each frame: the marker,
 * the footer and the number of spawned coaches. ArScene builds the world and wraps touches and
 * frames, and Play runs a table of steps against it, so each row starts from the state the rows
 * before it left. A touch is set before a frame and advanced after it, which is why a row with no
 * action sees the same finger held.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ar/ar_placement.hpp"
#include "app/components.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"
#include "tests/support/app_world.hpp"

namespace {

using engine::Object;
using engine::Runtime;
using engine::TouchPhase;

// An AR exercise scene: a camera 1.5 m up looking 45 degrees down, the raycast manager, a
// marker, a footer and the placement component, which spawns "Coach".
struct ArScene : app_test::AppWorld {
  // The scene builder fills these three while "AR" loads; the runtime owns the objects, so they
  // hold only as long as the scene does.
  app::ARPlacement* placement = nullptr;
  Object* marker = nullptr;
  Object* footer = nullptr;

  ArScene() {
    scenes->Template("Coach", [](Runtime& r) -> Object& { return r.CreateObject("Coach"); });
    scenes->Scene("AR", [this](Runtime& r) {
      auto& camera = r.CreateObject("AR Camera");
      camera.AddComponent<engine::Camera>();
      // At 45 degrees the centre ray goes as far forward as it drops: from 1.5 m up it meets a
      // floor at height 0 at z = 1.5.
      camera.SetPositionAndRotation({0, 1.5f, 0}, engine::AngleAxis(45, {1, 0, 0}));
      r.CreateObject("AR Session Origin").AddComponent<engine::ARRaycastManager>();
      marker = &r.CreateObject("Marker");
      marker->SetActive(false);
      footer = &r.CreateObject("Footer");
      placement = &r.CreateObject("Placer").AddComponent<app::ARPlacement>();
      placement->placementIndicator = marker;
      placement->footer = footer;
      placement->arObjectToSpawn = engine::Template(std::make_shared<engine::AssetData>(
          engine::AssetData{engine::AssetKind::Template, "Coach", 0}));
    });
    Load("AR");
  }
  // Sets finger `finger` for the next frame, as a front end does between frames.
  void Finger(int finger, TouchPhase phase) {
    rt->Shared<engine::Touches>().Set(finger, phase, 540, 960);
  }
  // A frame, after which touches move on as a front end's do.
  void Frame() {
    // The qualified name is needed, since a plain Frame() would call itself. Advancing before the
    // frame would cost the component the Began phase.
    AppWorld::Frame();
    rt->Shared<engine::Touches>().Advance();
  }
  int Coaches() const { return rt->CountPath("Coach"); }
};

// One frame of a placement session: what happens before it, then what shows after it.
struct Step {
  std::string what;
  std::function<void(ArScene&)> before;
  bool marker;
  bool footer;
  int coaches;
};

// Uses EXPECT so that later rows still run after a mismatch, with `what` naming the row in the
// failure. A null `before` lets a frame pass with nothing changed. The log must be empty at the
// end, so a logged error fails the session too.
void Play(ArScene& s, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before) step.before(s);
    s.Frame();
    EXPECT_EQ(s.marker->ActiveSelf(), step.marker);
    EXPECT_EQ(s.footer->ActiveSelf(), step.footer);
    EXPECT_EQ(s.Coaches(), step.coaches);
  }
  EXPECT_THAT(s.rt->GetLog().Lines(), testing::IsEmpty());
}

auto Plane(float height) {
  return [height](ArScene& s) { engine::AddPlaneUnderCamera(*s.rt, height); };
}
auto Finger(int finger, TouchPhase phase) {
  return [finger, phase](ArScene& s) { s.Finger(finger, phase); };
}

// The marker is on after the first frame, so that frame did find the plane, yet its touch placed
// nothing: a touch is judged by the pose an earlier frame left. The fourth row has such a pose,
// and the coach appears.
TEST(ArPlacement, ATouchOnTheFirstFrameNeverPlacesBecauseNoRaycastHasRun) {
  ArScene s;
  Play(s, {
              {"began on the first frame",
               [](ArScene& a) {
                 Plane(0)(a);
                 Finger(0, TouchPhase::Began)(a);
               },
               true, false, 0},
              {"the same finger held", nullptr, true, false, 0},
              {"lifted", Finger(0, TouchPhase::Ended), true, false, 0},
              {"a new touch begins", Finger(0, TouchPhase::Began), false, true, 1},
          });
}

// Touch 0 is a position among the live touches, not a finger number. Finger 1 moves into it
// already held and places nothing; finger 2 begins in it and places.
TEST(ArPlacement, OnlyTheBeganPhaseOfTouchZeroPlaces) {
  ArScene s;
  Play(s,
       {
           {"no plane yet", nullptr, false, false, 0},
           {"began with no plane under the centre", Finger(0, TouchPhase::Began), false, false, 0},
           {"a plane appears while the finger is held", Plane(0), true, false, 0},
           {"still held", nullptr, true, false, 0},
           {"moved", Finger(0, TouchPhase::Moved), true, false, 0},
           {"a second finger begins while touch 0 is held", Finger(1, TouchPhase::Began), true,
            false, 0},
           {"touch 0 lifts; the second finger becomes touch 0, held", Finger(0, TouchPhase::Ended),
            true, false, 0},
           {"the only finger, held", nullptr, true, false, 0},
           {"it lifts and a fresh one begins", Finger(1, TouchPhase::Ended), true, false, 0},
           {"began", Finger(2, TouchPhase::Began), false, true, 1},
       });
}

TEST(ArPlacement, TheFrameOfPlacementHidesTheMarkerShowsTheFooterAndTakesTheHitPose) {
  ArScene s;
  s.Frame();
  EXPECT_FALSE(s.footer->ActiveSelf());
  const engine::Quat tilted = engine::AngleAxis(20, {0, 0, 1});
  auto& world = s.rt->Shared<engine::XrWorld>();
  // The ray drops 1.25 m to reach y = 0.25, so it hits at about z = 1.25, not at the plane's own
  // centre. The coach is therefore compared with the marker's position, not with the plane's.
  world.planes.push_back({99, {0, 0.25f, 1.0f}, tilted, 5});
  s.Frame();
  ASSERT_TRUE(s.marker->ActiveSelf());
  const engine::Vec3 markerAt = s.marker->Position();
  EXPECT_EQ(s.marker->Rotation(), tilted);
  EXPECT_EQ(s.placement->PlacementPose.rotation, tilted);

  s.Finger(0, TouchPhase::Began);
  s.Frame();
  EXPECT_FALSE(s.marker->ActiveSelf());
  EXPECT_TRUE(s.footer->ActiveSelf());
  Object* coach = s.rt->FindPath("Coach");
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->Position(), markerAt);
  EXPECT_EQ(coach->Rotation(), tilted);  // not turned towards the camera
  EXPECT_EQ(s.placement->spawnedObject.ObjectOrNull(), coach);
}

// In these rows the marker shows while a plane is hit and no instance lives. The footer stays on
// once shown, even after the instance is destroyed, and losing the planes does not remove a placed
// coach.
TEST(ArPlacement, ASecondPlacementWaitsUntilTheFirstInstanceIsDestroyed) {
  ArScene s;
  Play(s, {
              {"plane", Plane(0), true, false, 0},
              {"place", Finger(0, TouchPhase::Began), false, true, 1},
              {"lift", Finger(0, TouchPhase::Ended), false, true, 1},
              {"touch again while placed", Finger(0, TouchPhase::Began), false, true, 1},
              {"lift again", Finger(0, TouchPhase::Ended), false, true, 1},
              {"the instance is destroyed by something else",
               [](ArScene& a) { a.rt->DestroyNow(*a.rt->FindPath("Coach")); }, true, true, 0},
              {"a new touch places a new instance", Finger(0, TouchPhase::Began), false, true, 1},
              {"the planes go away", [](ArScene& a) { engine::RemoveAllPlanes(*a.rt); }, false,
               true, 1},
          });
  EXPECT_FALSE(s.placement->placementPoseIsValid);
}

TEST(ArPlacement, WithoutAPlaneUnderTheCentreTheMarkerHidesAndTouchesDoNothing) {
  ArScene s;
  Play(s, {
              {"plane", Plane(0), true, false, 0},
              {"the plane is lost", [](ArScene& a) { engine::RemoveAllPlanes(*a.rt); }, false,
               false, 0},
              {"a touch begins after the plane was lost", Finger(0, TouchPhase::Began), false,
               false, 0},
          });
  EXPECT_FALSE(s.placement->placementPoseIsValid);
}

}  // namespace
