#include "hosts/common/loaded_scene_wait.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/prefs.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/screen_model.hpp"
#include "tests/support/app_world.hpp"

namespace {

bool Shows(const host::ScreenModel& model, const std::string& path) {
  return std::any_of(model.nodes.begin(), model.nodes.end(),
                     [&](const host::ScreenNode& n) { return n.path == path; });
}

// The shipped menu, back from a routine: until the loaded menu's first frame has run, what a
// whole build shows is its main panel, not the section it restores; the wait says so.
TEST(LoadedSceneWait, AScreenAnInputLoadsWaitsForItsFirstFrameAndOnlyThen) {
  host::AppInstance app(app_test::MemorySetup(ENTRENA_FIXTURES "/../../content"));
  ASSERT_EQ(app.Start(), "");
  host::Driver driver(app.GetRuntime());
  host::ScreenModelBuilder models(driver);
  host::LoadedSceneWait loaded(app.GetRuntime());
  auto press = [&](const char* path) {
    ASSERT_TRUE(driver.Press(driver.Find(host::NodeRef{path})).applied) << path;
  };
  ASSERT_TRUE(driver.Type(app.GetRuntime().FindPath("Canvas/LogIn/Nombre"), "Ana").applied);
  press("Canvas/LogIn/Entrar");
  EXPECT_TRUE(loaded.Waiting());
  driver.Frame(1.0 / 60);
  EXPECT_FALSE(loaded.Waiting());
  press("Canvas/Principal/BtnCasa");  // a section of the same scene: nothing loads
  EXPECT_FALSE(loaded.Waiting());
  driver.Frame(1.0 / 60);
  press("Canvas/Casa/Abdominales");
  EXPECT_TRUE(loaded.Waiting());
  EXPECT_TRUE(loaded.Waiting()) << "asking again changes nothing";
  driver.Frame(1.0 / 60);
  EXPECT_FALSE(loaded.Waiting());

  press("Canvas/Menu");
  EXPECT_TRUE(loaded.Waiting());
  const host::ScreenModel before = models.Build();
  EXPECT_EQ(before.scene, "Menu");
  EXPECT_TRUE(Shows(before, "Canvas/Principal/BtnCasa")) << "the unfilled menu";
  driver.Frame(1.0 / 60);
  EXPECT_FALSE(loaded.Waiting());
  const host::ScreenModel after = models.Build();
  EXPECT_TRUE(Shows(after, "Canvas/Casa/Abdominales"));
  EXPECT_FALSE(Shows(after, "Canvas/Principal/BtnCasa"));
}

}  // namespace
