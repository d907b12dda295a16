/*
 * Drives whole scenes to check three AR components: one that restarts the XR loader when the
 * active scene unloads, one that puts a camera back to its first pose, and one that switches the
 * AR session off. World registers the scenes and runs a frame after each load, so components have
 * started before a later load unloads their scene. Loader work is read from loaderSteps, which
 * keeps growing through a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ar/camera_reset.hpp"
#include "app/ar/session_switch.hpp"
#include "app/ar/xr_restart.hpp"
#include "app/components.hpp"
#include "engine/core/runtime.hpp"
#include "engine/xr/xr.hpp"
#include "tests/support/app_world.hpp"

namespace {

using engine::Runtime;
using engine::XrLoaderStep;
using testing::ElementsAre;
using testing::IsEmpty;

struct World : app_test::AppWorld {
  World() {
    // "AR" holds a restarter, as every AR scene does; the others hold nothing.
    scenes->Scene("AR",
                  [](Runtime& r) { r.CreateObject("Restarter").AddComponent<app::borrar>(); });
    scenes->Scene("Menu", [](Runtime&) {});
    scenes->Scene("Overlay", [](Runtime&) {});
  }
  // Loads `name` and runs one frame.
  void Load(const std::string& name, engine::LoadMode mode = engine::LoadMode::Single) {
    AppWorld::Load(name, mode);
    Frame();
  }
  // The whole history since the world was made, so each expectation repeats the steps of the loads
  // before it.
  const std::vector<XrLoaderStep>& Steps() { return rt->Shared<engine::XrWorld>().loaderSteps; }
};

constexpr XrLoaderStep D = XrLoaderStep::Deinitialise;
constexpr XrLoaderStep I = XrLoaderStep::Initialise;

// A restarter outlives its scene, and a new one does not act on its own load. Leaving "AR", "Menu"
// and "AR" again meets 1, 1 and 2 live restarters: 4 restarts, 8 steps.
TEST(XrRestart, UnloadingTheActiveSceneRestartsTheLoaderOncePerLiveRestarter) {
  World w;
  w.Load("AR");
  EXPECT_EQ(w.rt->CountPath("Restarter"), 1);
  EXPECT_THAT(w.Steps(), IsEmpty());
  w.Load("Menu");  // the restarter survives and restarts once
  EXPECT_THAT(w.Steps(), ElementsAre(D, I));
  EXPECT_EQ(w.rt->CountPath("Restarter"), 1);
  w.Load("AR");  // one restart for leaving the menu; a second restarter joins
  EXPECT_EQ(w.rt->CountPath("Restarter"), 2);
  EXPECT_THAT(w.Steps(), ElementsAre(D, I, D, I));
  w.Load("Menu");  // two restarters: two pairs, each in order
  EXPECT_THAT(w.Steps(), ElementsAre(D, I, D, I, D, I, D, I));
  EXPECT_EQ(engine::XrRestarts(*w.rt), 4);
  EXPECT_TRUE(w.rt->Shared<engine::XrWorld>().initialised);
  EXPECT_THAT(w.rt->GetLog().Lines(), IsEmpty());
}

TEST(XrRestart, AScenesGoingThatIsNotTheActiveOneLeavesTheLoaderAlone) {
  World w;
  w.Load("AR");
  // An additive load leaves "AR" the active scene, so the single load below unloads two scenes but
  // yields one pair of steps, not two.
  w.Load("Overlay", engine::LoadMode::Additive);
  // Both scenes unload; only "AR" is the active scene while it is reported.
  w.Load("Menu");
  EXPECT_THAT(w.Steps(), ElementsAre(D, I));
}

TEST(XrRestart, ADisabledRestarterDoesNothing) {
  World w;
  w.Load("AR");
  w.rt->FindPath("Restarter")->GetComponent<app::borrar>()->SetEnabled(false);
  w.Load("Menu");
  EXPECT_THAT(w.Steps(), IsEmpty());
  // The unload missed while disabled is not made up for; the one pair expected comes from leaving
  // "Menu".
  w.rt->FindPath("Restarter")->GetComponent<app::borrar>()->SetEnabled(true);
  w.Load("Overlay");
  EXPECT_THAT(w.Steps(), ElementsAre(D, I));
}

TEST(XrRestart, ARestartForgetsTheDetectedPlanes) {
  World w;
  w.Load("AR");
  engine::AddPlaneUnderCamera(*w.rt, 0);
  // Loading the same scene again still unloads the active one, which is what sets off the restart.
  w.Load("AR");
  EXPECT_THAT(w.rt->Shared<engine::XrWorld>().planes, IsEmpty());
}

TEST(CameraReset, ResetCameraPutsBackTheFirstFramePose) {
  World w;
  app::camera_reset* reset = nullptr;
  w.scenes->Scene("Cam", [&](Runtime& r) {
    auto& camera = r.CreateObject("AR Camera");
    camera.SetPositionAndRotation({1, 2, 3}, engine::AngleAxis(30, {0, 1, 0}));
    reset = &camera.AddComponent<app::camera_reset>();
  });
  w.Load("Cam");
  engine::Object& camera = reset->GetObject();
  const engine::Vec3 start = camera.Position();
  const engine::Quat turned = camera.Rotation();
  // Would move the camera if the stored pose were still a default instead of the one from the
  // first frame.
  reset->ResetCamera();  // before any movement: unchanged
  EXPECT_EQ(camera.Position(), start);
  EXPECT_EQ(camera.Rotation(), turned);
  camera.SetPositionAndRotation({9, 9, 9}, engine::Quat{});
  reset->ResetCamera();
  EXPECT_EQ(camera.Position(), start);
  EXPECT_EQ(camera.Rotation(), turned);
  EXPECT_EQ(reset->initialPosition, (engine::Vec3{1, 2, 3}));
}

TEST(SessionSwitch, DisableARSessionSwitchesTheSessionOffOnceAndIgnoresAGoneSession) {
  World w;
  app::Desactivar_ARsession* off = nullptr;
  engine::ARSession* session = nullptr;
  w.scenes->Scene("Session", [&](Runtime& r) {
    session = &r.CreateObject("AR Session").AddComponent<engine::ARSession>();
    off = &r.CreateObject("Back").AddComponent<app::Desactivar_ARsession>();
    off->arSession = session;
  });
  w.Load("Session");
  EXPECT_TRUE(engine::XrTracking(*w.rt));
  w.rt->Input("press", [&] { off->DisableARSession(); });
  EXPECT_FALSE(session->Enabled());
  EXPECT_FALSE(engine::XrTracking(*w.rt));
  // A second press must leave the session off, so the method cannot be a toggle.
  w.rt->Input("press", [&] { off->DisableARSession(); });
  EXPECT_FALSE(session->Enabled());
  // From here `session` dangles and is not read again. The next press meets a reference to a
  // destroyed object, the last one a null reference; the empty log shows that neither reported
  // anything.
  w.rt->DestroyNow(session->GetObject());
  w.rt->Input("press", [&] { off->DisableARSession(); });
  off->arSession = nullptr;
  w.rt->Input("press", [&] { off->DisableARSession(); });
  EXPECT_THAT(w.rt->GetLog().Lines(), IsEmpty());
}

}  // namespace
