/*
 * Builds an abdominal screen with one level button and checks what the button shows and does for
 * the value stored under its object's name. Scene registers the screen, boots a controller and
 * stores "plancha" as the exercise; the test then sets the unlock value, and Start loads the
 * screen and runs its first frame. That order matters, because the button takes its state from the
 * store in that frame. Presses are judged by the active sub-panel, the stored exercise and the
 * log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/menus/category_screens.hpp"
#include "app/menus/level_button.hpp"
#include "engine/ui/ui.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAre;

// Makes a picture that carries just a kind and a name. The name is what Shown() compares.
engine::Picture PictureNamed(std::string name) {
  return engine::Picture(std::make_shared<engine::AssetData>(
      engine::AssetData{engine::AssetKind::Picture, std::move(name), 0}));
}

// The abdominal screen with its three sub-panels, and one level button named `buttonName`.
struct LevelButton : testing::Test {
  World w;
  app::Abs* abs = nullptr;
  app::BtnCtrl* level = nullptr;
  engine::Button* button = nullptr;

  // The name is captured by value, because the builder runs later, in Start, when the temporary
  // string made from a literal such as "Abss" is gone.
  void Scene(const std::string& buttonName) {
    w.scenes->Scene("AbsRutina", [this, buttonName](engine::Runtime& rt) {
      abs = &rt.CreateObject("Screen").AddComponent<app::Abs>();
      abs->PanAbs = &rt.CreateObject("PanAbs");
      abs->PBicicleta = &rt.CreateObject("PBicicleta");
      abs->PPlancha = &rt.CreateObject("PPlancha");
      auto& o = rt.CreateObject(buttonName);
      // The button and the image sit on the same object as the level component, which finds them
      // there: the code below sets its screen and its two pictures, but not these two.
      button = &o.AddComponent<engine::Button>();
      auto& image = o.AddComponent<engine::Image>();
      image.SetSprite(PictureNamed("normal.png"));
      level = &o.AddComponent<app::BtnCtrl>();
      level->abs = abs;
      level->lockedBtn = PictureNamed("locked.png");
      level->unlockedBtn = PictureNamed("unlocked.png");
    });
    w.Boot();
    // Buttons only, so that the abdominal screen's own Save does not create the level's key.
    w.Prefs().SetString("Ejercicio", "plancha");
  }
  // The log is cleared between loading and the first frame, so the lines a test reads begin with
  // that frame.
  void Start() {
    w.Load("AbsRutina");
    w.ClearLog();
    w.Frame();
  }
  std::string Shown() { return level->btnImage->Shown().Name(); }
  // Returns the first active panel in the listed order, or nothing when all three are hidden. With
  // two panels active, the later one would go unseen.
  std::optional<std::string> ShownPanel() {
    for (const char* p : {"PanAbs", "PBicicleta", "PPlancha"}) {
      if (w.rt->FindPath(p)->ActiveSelf()) return p;
    }
    return std::nullopt;
  }
};

TEST_F(LevelButton, AnUnlockedButtonLogsUnoAndAPressShowsItsLevel) {
  struct Case {
    const char* name;   // object name, also the key the button reads
    const char* panel;  // what a press shows
    const char* id;
  };
  for (Case c : {Case{"Abss", "PanAbs", "abs"}, Case{"bicicleta", "PBicicleta", "bicicleta"},
                 Case{"plancha", "PPlancha", "plancha"}}) {
    // One world serves all three rounds. Scene registers the screen again under the new button
    // name and puts the stored exercise back to "plancha", so a round does not start from the
    // panel the last press chose.
    Scene(c.name);
    w.Prefs().SetInt(c.name, 1);
    Start();
    EXPECT_EQ(level->levelEjercicio, c.name);
    EXPECT_EQ(Shown(), "normal.png");
    // The last line is the button's: the screen, created first, logs its own lines earlier in the
    // same frame.
    EXPECT_EQ(w.Lines().back(), "uno");
    w.Press([&] { button->Click(); });
    EXPECT_EQ(ShownPanel(), c.panel) << c.name;
    EXPECT_EQ(w.Prefs().GetString("Ejercicio"), c.id) << c.name;
  }
}

TEST_F(LevelButton, AnyValueButOneShowsTheLockedPictureAndAPressDoesNothing) {
  // The missing key has to come first, since the later rounds write "Abss" into the same store.
  for (std::optional<int> value :
       {std::optional<int>(), std::optional<int>(0), std::optional<int>(2)}) {
    Scene("Abss");
    if (value) w.Prefs().SetInt("Abss", *value);
    Start();
    EXPECT_EQ(Shown(), "locked.png");
    EXPECT_EQ(w.Lines().back(), "No uno Abss");
    // A locked button is inert because nothing listens to it, not because a listener decides to
    // return early.
    EXPECT_EQ(button->onClick.ListenerCount(), 0u);
    w.ClearLog();
    w.Press([&] { button->Click(); });
    EXPECT_EQ(ShownPanel(), "PPlancha");
    EXPECT_TRUE(w.Lines().empty());
  }
}

TEST_F(LevelButton, AnUnlockedButtonWithAnotherNameSelectsNothing) {
  Scene("Bicicleta");  // the key the app writes, but not a level name
  w.Prefs().SetInt("Bicicleta", 1);
  Start();
  // The unlock state depends on the key alone, so the button counts as unlocked; the name matters
  // when it is pressed, and "Bicicleta" differs from "bicicleta" in its capital.
  EXPECT_EQ(w.Lines().back(), "uno");
  w.ClearLog();
  w.Press([&] { button->Click(); });
  EXPECT_EQ(ShownPanel(), "PPlancha");
  EXPECT_TRUE(w.Lines().empty());
}

TEST_F(LevelButton, BtnStatusAgainRegistersCambioAgainSoOnePressRunsItTwice) {
  Scene("Abss");
  w.Prefs().SetInt("Abss", 1);
  Start();
  w.Press([&] { level->BtnStatus(); });
  w.ClearLog();
  w.Press([&] { button->Click(); });
  // Each run logs the exercise held before it makes its change. The first run finds "plancha" and
  // selects "abs", so the second one already reports "abs".
  EXPECT_THAT(w.Lines(), ElementsAre("El nombre del la ejercicio es: plancha", "Se cargo LD",
                                     "El nombre del la ejercicio es: abs", "Se cargo LD"));
}

}  // namespace
