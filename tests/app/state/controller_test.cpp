/*
 * Runs the data controller through whole scene loads and checks what its enabling, its first frame
 * and later scene changes do to the prefs, the in-memory record and the log. Each test registers
 * "Login" through the fixture and loads it in a World. Prefs set before the load play the part of
 * an earlier session, and first-frame effects show only once a frame is run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAre;
namespace cat = app::catalogue;

struct StateController : testing::Test {
  World w;
  // Only registers the scene, so a test can still fill the prefs before loading. The builder runs
  // after this call has returned, hence the capture by value.
  void Scene(int firstBoot) {
    w.scenes->Scene("Login", [firstBoot](engine::Runtime& rt) {
      rt.CreateObject("Splash");
      World::AddController(rt, firstBoot);
    });
  }
};

TEST_F(StateController, EnablingOnAFreshStoreWithFirstBootZeroSeedsAndReadsTheMarker) {
  Scene(0);
  w.Load("Login");
  for (const auto& row : cat::kUnlockKeys) EXPECT_EQ(w.Prefs().GetInt(row.key), 1) << row.key;
  EXPECT_EQ(w.Stored("FirstBoot"), engine::PrefValue(0));
  EXPECT_EQ(w.Data().firstBoot, 0);
  EXPECT_EQ(w.Data().data.burpees, 1);
  EXPECT_THAT(w.Lines(),
              ElementsAre("Se cargo Check", "SE EJECUTA SI ESTA EN MODO DESARRILLO", "Se cargo LD",
                          "Se cargo DB", "firstBoot es igual a 0", "FIRSTBOOR0"));
}

TEST_F(StateController, EnablingWithFirstBootOneOnlyLoadsAndThenTakesTheStoredMarker) {
  Scene(1);
  w.Load("Login");
  // Nothing was written, so the marker is missing and reads as 0. That 0 replaces the field's own
  // 1, which is why the log shows 1 first and 0 last.
  EXPECT_TRUE(w.Prefs().All().empty());
  EXPECT_EQ(w.Data().data.abss, 0);
  EXPECT_EQ(w.Data().firstBoot, 0);
  EXPECT_THAT(w.Lines(),
              ElementsAre("Se cargo LD", "Se cargo DB", "firstBoot es igual a 1", "FIRSTBOOR0"));
}

TEST_F(StateController, FirstFrameResetsTheMenuSectionAndTheHandOverMarker) {
  Scene(1);
  w.Prefs().SetString("Panel", "rutinaCasaC");
  w.Prefs().SetInt("EscenaCargada", 1);
  w.Load("Login");
  // Loading alone leaves the old section in place; the reset waits for the first frame.
  EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaCasaC");
  w.Frame();
  EXPECT_EQ(w.Prefs().GetString("Panel"), "menuPrincipalC");
  EXPECT_EQ(w.Stored("EscenaCargada"), engine::PrefValue(0));
}

TEST_F(StateController, ItSurvivesSceneChangesAndASecondLoadOfItsSceneLeavesOnlyTheFirst) {
  Scene(0);
  w.Load("Login");
  w.Frame();
  app::DataCtrl* first = &w.Data();
  const app::GameData* record = &first->data;
  w.Prefs().SetString("Panel", "rutinaCasaC");
  w.Load("Menu");
  EXPECT_EQ(&w.Data(), first);
  w.ClearLog();

  w.Load("Login");
  w.Frame();
  EXPECT_EQ(&w.Data(), first);
  EXPECT_EQ(&w.Data().data, record);
  EXPECT_EQ(w.rt->CountPath("Data"), 1);
  EXPECT_EQ(w.rt->CountPath("Splash"), 1);
  // The newcomer went before its enabling and first frame could run.
  EXPECT_TRUE(w.Lines().empty());
  EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaCasaC");
}

TEST_F(StateController, TheSharedInstanceIsAClassFieldThatReadsEmptyUntilAControllerExists) {
  const auto* field = w.registry.Find("DataCtrl")->FindField("instance");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->classWide);
  // A class-wide field has no owning object, so the object argument is null and the runtime
  // selects the instance.
  auto& instance = *static_cast<engine::Ref<app::DataCtrl>*>(field->address(nullptr, w.rt));
  EXPECT_FALSE(instance.IsSet());
  EXPECT_THROW(app::DataCtrl::Instance(*w.rt), engine::MissingReference);
  Scene(1);
  w.Load("Login");
  EXPECT_EQ(instance.TryGet(), &w.Data());
}

}  // namespace
