/*
 * Builds a small scene in code, casts rays from screen points through an AR raycast manager and
 * compares the hits with geometry worked out by hand. Each test makes its own XrScene, whose
 * constructor loads the scene and so fills the camera and manager pointers that the casts use.
 * Planes come from the scene, from engine calls or from a device session, and the later tests
 * check which of them still answer after a loader restart or a change of session. The expected
 * values take the screen to be 1080 by 1920.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"
#include "engine/xr/xr.hpp"
#include "tests/support/registry.hpp"

namespace {

using engine::ARRaycastHit;
using engine::Quat;
using engine::Runtime;
using engine::Vec3;

// A camera 1.5 m up looking 45 degrees down, a raycast manager, and nothing else.
struct XrScene {
  // Members are destroyed in reverse order, so the registry and the scene source outlast rt, which
  // is built from them.
  test_support::EngineRegistry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<Runtime> rt;
  // Neither pointer owns its object, and both are null until the scene's function has run.
  engine::Object* camera = nullptr;
  engine::ARRaycastManager* manager = nullptr;

  explicit XrScene(std::function<void(Runtime&)> more = {}) {
    rt = std::make_unique<Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(scenes);
    // The function keeps this and writes through it, so an XrScene has to stay at the address
    // where it was built. It holds its own copy of more, which it calls last, when the camera and
    // the manager already exist.
    scenes->Scene("AR", [this, more](Runtime& r) {
      camera = &r.CreateObject("Camera");
      camera->AddComponent<engine::Camera>();
      camera->SetPositionAndRotation({0, 1.5f, 0}, engine::AngleAxis(45, {1, 0, 0}));
      manager = &r.CreateObject("Origin").AddComponent<engine::ARRaycastManager>();
      if (more) more(r);
    });
    // The scene has to be built before the constructor ends, because Cast uses manager without a
    // null check.
    rt->LoadScene("AR");
    rt->ApplyPendingLoads();
  }
  std::vector<ARRaycastHit> Cast(float x, float y, int mask = engine::kPlanes) {
    std::vector<ARRaycastHit> hits{ARRaycastHit{}};  // replaced, never appended to
    manager->Raycast(x, y, hits, mask);
    return hits;
  }
  std::vector<ARRaycastHit> CastCentre(int mask = engine::kPlanes) { return Cast(540, 960, mask); }
};

void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4);
  EXPECT_NEAR(actual.y, expected.y, 1e-4);
  EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

TEST(XrRaycast, TheCentreRayMeetsAPlaneUnderTheCameraWithThePlanesRotation) {
  XrScene s;
  engine::AddPlaneUnderCamera(*s.rt, 0);
  const auto hits = s.CastCentre();
  ASSERT_EQ(hits.size(), 1u);
  // From 1.5 m up at 45 degrees the ray goes 1.5 m forward while it falls 1.5 m, so it lands at z
  // = 1.5 after 1.5 * sqrt(2), about 2.121 m.
  ExpectNear(hits[0].pose.position, {0, 0, 1.5f});
  EXPECT_EQ(hits[0].pose.rotation, Quat{});
  EXPECT_NEAR(hits[0].distance, 1.5f * std::sqrt(2.0f), 1e-4);
  EXPECT_EQ(hits[0].hitType, engine::kPlaneWithinPolygon);
}

TEST(XrRaycast, ScreenYCountsFromTheBottomAndTheFieldOfViewIsVertical) {
  XrScene s;
  engine::AddPlaneUnderCamera(*s.rt, 0);
  // 60 degrees vertical: the bottom edge looks 75 degrees down, the top edge 15.
  const auto bottom = s.Cast(540, 0);
  const auto top = s.Cast(540, 1920);
  ASSERT_EQ(bottom.size(), 1u);
  ASSERT_EQ(top.size(), 1u);
  const float deg = 3.14159265f / 180;
  EXPECT_NEAR(bottom[0].pose.position.z, 1.5f / std::tan(75 * deg), 1e-4);
  // The top ray lands at about z = 5.598, the bottom one at 0.402. At so flat an angle a small
  // rounding error moves the hit further, hence the wider tolerance.
  EXPECT_NEAR(top[0].pose.position.z, 1.5f / std::tan(15 * deg), 1e-3);
  // Horizontally the half-angle is wider by the aspect ratio (1080/1920).
  const auto right = s.Cast(1080, 960);
  ASSERT_EQ(right.size(), 1u);
  // tan(30) * 0.5625 is about 0.325 per metre of depth. The middle row keeps the centre ray's
  // depth of 2.121 m, so the hit lies about 0.689 m to the right.
  const float sideways = std::tan(30 * deg) * 1080.0f / 1920.0f;
  EXPECT_NEAR(right[0].pose.position.x, sideways * 1.5f * std::sqrt(2.0f), 1e-4);
}

TEST(XrRaycast, HitsComeNearestFirstAndCarryEachPlanesRotation) {
  // The tilt is about the z axis and the centre ray stays at x = 0, so the ray still meets the
  // floor at y = -1, after 2.5 * sqrt(2), about 3.54 m.
  const Quat tilted = engine::AngleAxis(10, {0, 0, 1});
  XrScene s([&](Runtime& r) {
    auto& low = r.CreateObject("Floor");
    low.AddComponent<engine::ARPlane>();
    low.SetPositionAndRotation({0, -1, 0}, tilted);
  });
  engine::AddPlaneUnderCamera(*s.rt, 0.5f);  // nearer, added after the floor
  const auto hits = s.CastCentre();
  // The plane at 0.5 is met after a fall of 1 m, about 1.41 m along the ray, so it must come first
  // although it was added last.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_LT(hits[0].distance, hits[1].distance);
  EXPECT_NEAR(hits[0].pose.position.y, 0.5f, 1e-4);
  EXPECT_EQ(hits[0].pose.rotation, Quat{});
  EXPECT_EQ(hits[1].pose.rotation, tilted);
}

TEST(XrRaycast, TheMaskDecidesWhichKindsOfHitCount) {
  struct Case {
    float halfExtent;  // of the plane under the camera; the hit lies 1.5 m ahead
    int mask;
    engine::TrackableType expected;  // kTrackableNone: no hit
  };
  // With a half extent of 5 the hit at 1.5 m is inside the plane, and the kind reported depends on
  // what the mask asks for. With 1 it is outside, so the plane counts only as unbounded, and a
  // mask without that kind gets nothing.
  const Case cases[] = {
      {5, engine::kPlanes, engine::kPlaneWithinPolygon},
      {5, engine::kPlaneWithinBounds, engine::kPlaneWithinBounds},
      {1, engine::kPlanes, engine::kPlaneWithinInfinity},
      {1, engine::kPlaneWithinPolygon | engine::kPlaneWithinBounds, engine::kTrackableNone},
      {5, engine::kFeaturePoint, engine::kTrackableNone},
      {5, engine::kPlaneEstimated, engine::kTrackableNone},
  };
  for (const Case& c : cases) {
    XrScene s;
    engine::AddPlaneUnderCamera(*s.rt, 0);
    // Each case has a fresh scene with no other plane, so index 0 is the one just added. Its size
    // is changed before the cast, which must use the new value.
    s.rt->Shared<engine::XrWorld>().planes[0].halfExtent = c.halfExtent;
    const auto hits = s.CastCentre(c.mask);
    SCOPED_TRACE(testing::Message() << "halfExtent " << c.halfExtent << " mask " << c.mask);
    if (c.expected == engine::kTrackableNone) {
      EXPECT_TRUE(hits.empty());
    } else {
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_EQ(hits[0].hitType, c.expected);
    }
  }
}

TEST(XrRaycast, NothingIsHitWithoutACameraBehindTheCameraOrWhileTrackingIsOff) {
  {
    XrScene s;
    // The plane is 0.5 m above the camera, so the ray's line meets it only at a negative distance.
    engine::AddPlaneUnderCamera(*s.rt, 2.0f);  // above the camera, which looks down
    EXPECT_TRUE(s.CastCentre().empty());
  }
  {
    XrScene s;
    engine::AddPlaneUnderCamera(*s.rt, 0);
    s.camera->SetActive(false);
    EXPECT_TRUE(s.CastCentre().empty());
  }
  {
    // Declared before the scene because the function that sets it runs inside XrScene's
    // constructor.
    engine::ARSession* session = nullptr;
    XrScene s([&](Runtime& r) {
      session = &r.CreateObject("Session").AddComponent<engine::ARSession>();
    });
    engine::AddPlaneUnderCamera(*s.rt, 0);
    // The hit with the session enabled shows that the empty answer afterwards comes from disabling
    // it and not from the geometry.
    EXPECT_EQ(s.CastCentre().size(), 1u);
    session->SetEnabled(false);
    EXPECT_TRUE(s.CastCentre().empty());
  }
}

TEST(XrLoader, ARestartIsCountedInOrderAndForgetsDetectedPlanesButNotContentPlanes) {
  XrScene s(
      [](Runtime& r) { r.CreateObject("Floor").AddComponent<engine::ARPlane>().halfExtent = 9; });
  engine::AddPlaneUnderCamera(*s.rt, 0.5f);
  EXPECT_EQ(engine::XrRestarts(*s.rt), 0);
  engine::DeinitializeXrLoader(*s.rt);
  EXPECT_FALSE(engine::XrTracking(*s.rt));
  EXPECT_TRUE(s.CastCentre().empty());
  engine::InitializeXrLoader(*s.rt);
  EXPECT_EQ(engine::XrRestarts(*s.rt), 1);
  EXPECT_THAT(
      s.rt->Shared<engine::XrWorld>().loaderSteps,
      testing::ElementsAre(engine::XrLoaderStep::Deinitialise, engine::XrLoaderStep::Initialise));
  // Of the planes at 0 and 0.5 only the one built by the scene is left, so the single hit has
  // height 0.
  const auto hits = s.CastCentre();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].pose.position.y, 0, 1e-5);
  engine::AddPlaneUnderCamera(*s.rt, 0.5f);
  EXPECT_EQ(s.CastCentre().size(), 2u);
  engine::RemoveAllPlanes(*s.rt);
  EXPECT_EQ(s.CastCentre().size(), 1u);
}

}  // namespace

namespace {

TEST(XrRaycast, InADeviceSessionItsHitAnswersForTheCentreAndEndingItTracksAfresh) {
  XrScene s;
  engine::AddPlaneUnderCamera(*s.rt, 0);
  const int restarts = engine::XrRestarts(*s.rt);
  engine::SetDeviceSession(*s.rt, true);
  EXPECT_EQ(engine::XrRestarts(*s.rt), restarts + 1);
  EXPECT_TRUE(s.CastCentre().empty()) << "no device hit yet, and the old planes are forgotten";

  // The centre ray stays at x = 0, so a pose at x = 0.5 can only be the device's own, not one
  // computed from a plane.
  const engine::Pose hit{{0.5f, 0.02f, 2.5f}, engine::AngleAxis(30, {0, 1, 0})};
  engine::SetDeviceHit(*s.rt, hit);
  auto hits = s.CastCentre();
  ASSERT_EQ(hits.size(), 1u);
  ExpectNear(hits[0].pose.position, hit.position);
  EXPECT_EQ(hits[0].pose.rotation, hit.rotation);
  EXPECT_EQ(hits[0].hitType, engine::kPlaneWithinPolygon);
  EXPECT_TRUE(s.CastCentre(engine::kFeaturePoint).empty());
  // A device hit takes the kind the mask asks for, even the estimated kind, which an ordinary
  // plane does not answer.
  EXPECT_EQ(s.CastCentre(engine::kPlaneEstimated).at(0).hitType, engine::kPlaneEstimated);

  // Elsewhere on the screen the device's planes answer.
  EXPECT_TRUE(s.Cast(540, 100).empty());
  engine::SetDevicePlanes(*s.rt, {{0, {0, 0, 0}, Quat{}, 5.0f}});
  EXPECT_EQ(s.Cast(540, 100).size(), 1u);
  // The device plane still lies under the centre ray, yet without a device hit the centre gets
  // nothing: planes do not stand in for it there.
  engine::SetDeviceHit(*s.rt, std::nullopt);
  EXPECT_TRUE(s.CastCentre().empty());

  engine::SetDeviceSession(*s.rt, false);
  EXPECT_EQ(engine::XrRestarts(*s.rt), restarts + 2);
  engine::SetDeviceHit(*s.rt, hit);  // too late: ignored
  // The device's plane is gone as well, since the end of the session counts as another restart.
  EXPECT_TRUE(s.CastCentre().empty());
  engine::AddPlaneUnderCamera(*s.rt, 0);
  ExpectNear(s.CastCentre().at(0).pose.position, {0, 0, 1.5f});
}

}  // namespace
