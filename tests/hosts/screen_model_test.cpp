#include "hosts/common/screen_model.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "app/state/workout_record.hpp"
#include "engine/core/prefs.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "tests/support/app_world.hpp"

namespace {

const std::string kContent = ENTRENA_FIXTURES "/cli";

// The cli fixture's menu on a memory store, with a driver and a model builder.
struct MenuWorld {
  host::AppInstance app{app_test::MemorySetup(kContent)};
  host::Driver driver{app.GetRuntime()};
  host::ScreenModelBuilder models{driver};
  MenuWorld() { EXPECT_EQ(app.Start(), ""); }
  const host::ScreenNode& Node(const host::ScreenModel& model, const std::string& path) {
    for (const auto& n : model.nodes) {
      if (n.path == path) return n;
    }
    ADD_FAILURE() << "no node " << path;
    return model.nodes.front();
  }
};

TEST(ScreenModels, NodesCarryWhatTheyShowWithStableIds) {
  MenuWorld w;
  const host::ScreenModel model = w.models.Build();
  EXPECT_EQ(model.scene, "Menu");
  const auto& play = w.Node(model, "Canvas/Play");
  ASSERT_TRUE(play.button && play.rect && play.text);
  EXPECT_EQ(play.button->label, "Jugar");
  EXPECT_FALSE(play.button->locked);
  // The text sits on the button's own object here, so no other node is named as its label.
  EXPECT_FALSE(play.button->labelNode);
  EXPECT_EQ(play.rect->y, 400);
  // A label on a child names the child's node.
  const auto& all = w.Node(model, "Canvas/All");
  ASSERT_TRUE(all.button && all.button->labelNode);
  EXPECT_EQ(*all.button->labelNode, w.Node(model, "Canvas/All/Label").id);
  EXPECT_EQ(w.Node(model, "Canvas/Progress").image->fill, 0.5f);
  EXPECT_TRUE(w.Node(model, "Canvas/Name").input);
  // "Note" lies outside the canvas; it still gets a node, but without a rectangle.
  EXPECT_FALSE(w.Node(model, "Note").rect);
  // Inactive objects are not nodes.
  for (const auto& n : model.nodes) EXPECT_NE(n.path, "Canvas/Secret");
  // Ids stay with their objects and lead back to them.
  const host::ScreenModel again = w.models.Build();
  EXPECT_EQ(w.Node(again, "Canvas/Play").id, play.id);
  // The id leads to the live object itself, not to a copy, and an id that belongs to nothing gives
  // null.
  EXPECT_EQ(w.driver.Find(play.id), w.app.GetRuntime().FindPath("Canvas/Play"));
  EXPECT_EQ(w.driver.Find(-1), nullptr);
}

TEST(ScreenModels, AButtonIsLockedWhenAPressWouldDoNothing) {
  MenuWorld w;
  engine::Object* secret = w.app.GetRuntime().FindPath("Canvas/Secret");
  secret->SetActive(true);
  EXPECT_TRUE(w.Node(w.models.Build(), "Canvas/Secret").button->locked);
  secret->GetComponent<engine::Button>()->AddListener(nullptr, [] {});
  EXPECT_FALSE(w.Node(w.models.Build(), "Canvas/Secret").button->locked);
}

TEST(ScreenModels, MediaCameraAndOneShotsReachTheJson) {
  MenuWorld w;
  ASSERT_TRUE(w.driver.Press(w.driver.Find(std::string("Canvas/Play"))));
  auto* music = w.app.GetRuntime().FindPath("Music")->GetComponent<engine::AudioSource>();
  // Both sounds are asked for within one input, before the next frame, so they are numbered 1 and
  // 2 in order. The second entry is therefore expected to carry seq 2.
  w.app.GetRuntime().Input("bell", [&] {
    music->PlayOneShot(music->clip);
    music->PlayOneShot(music->clip);
  });
  w.driver.Frame(1 / 60.0);
  const nlohmann::json json = w.models.Build().ToJson();
  EXPECT_EQ(json["scene"], "Menu");
  EXPECT_EQ(json["frame"], 1);
  EXPECT_EQ(json["paused"], false);
  // The JSON value is const, and reading an absent key from a const object is undefined in this
  // library. The parts that do not apply must therefore be written as null, not left out.
  EXPECT_EQ(json["web"], nullptr);
  EXPECT_EQ(json["ar"], nullptr);
  // Asserted, not merely expected, because the next lines index into the list.
  ASSERT_EQ(json["audio"].size(), 1u);
  EXPECT_EQ(json["audio"][0]["clip"], "beep.wav");
  EXPECT_EQ(json["audio"][0]["playing"], true);
  EXPECT_EQ(json["videos"][0]["clip"], "tutorial.wav");
  ASSERT_EQ(json["oneShots"].size(), 2u);
  EXPECT_EQ(json["oneShots"][1]["seq"], 2);
  EXPECT_EQ(json["oneShots"][1]["clip"], "beep.wav");
  EXPECT_EQ(json["camera"]["position"], nlohmann::json::array({0.0, 1.5, 0.0}));
  EXPECT_EQ(json["camera"]["fieldOfView"], 60);
  // One-shots already reported keep their numbers; new ones follow.
  EXPECT_EQ(w.models.Build().oneShots.size(), 2u);
  const nlohmann::json node = json["nodes"][0];
  EXPECT_TRUE(node.contains("id") && node.contains("path"));
}

TEST(ScreenModels, AClipThatStartedAndStoppedBetweenTwoModelsIsHeardOnce) {
  MenuWorld w;
  w.models.Build();
  auto play = [&] { ASSERT_TRUE(w.driver.Press(w.driver.Find(std::string("Canvas/Play")))); };
  auto stop = [&] { ASSERT_TRUE(w.driver.Press(w.driver.Find(std::string("Canvas/Stop")))); };
  play();
  stop();
  play();  // and once more, still playing when the model is built
  host::ScreenModel model = w.models.Build();
  ASSERT_EQ(model.oneShots.size(), 1u);
  EXPECT_EQ(model.oneShots[0].clip, "beep.wav");
  EXPECT_EQ(model.oneShots[0].path, "Music");
  ASSERT_EQ(model.audio.size(), 1u);
  EXPECT_TRUE(model.audio[0].playing);  // the play still under way is heard as playing
  // A start already seen is not heard again, while it plays or after it stops.
  EXPECT_EQ(w.models.Build().oneShots.size(), 1u);
  stop();
  EXPECT_EQ(w.models.Build().oneShots.size(), 1u);
}

// A refused input converts to false and says in found what was there instead; an accepted one
// converts to true. Press wants an active object with a Button, and Type one with an InputField.
TEST(Drivers, InputsAreRefusedWithWhatWasFound) {
  MenuWorld w;
  EXPECT_EQ(w.driver.Press(nullptr).found, "no object");
  EXPECT_EQ(w.driver.Press(w.driver.Find(std::string("Canvas/Secret"))).found,
            "an inactive object");
  EXPECT_EQ(w.driver.Press(w.driver.Find(std::string("Canvas/Title"))).found,
            "an object without a Button");
  EXPECT_EQ(w.driver.Type(w.driver.Find(std::string("Canvas/Play")), "x").found,
            "an object without an InputField");
  ASSERT_TRUE(w.driver.Type(w.driver.Find(std::string("Canvas/Name")), "Ana"));
  EXPECT_EQ(w.app.GetRuntime().FindPath("Canvas/Name")->GetComponent<engine::InputField>()->text,
            "Ana");
  ASSERT_TRUE(w.driver.CameraPose({1, 2, 3}, {0, 0, 0, 1}));
  EXPECT_EQ(w.app.GetRuntime().FindPath("Camera")->Position(), (engine::Vec3{1, 2, 3}));
}

// A fake clock that the test moves.
struct StepClock : host::Clock {
  // The start value is arbitrary and not zero, so catching up must count from the moment Follow is
  // called, not from the clock's origin.
  double now = 50;
  double Now() override { return now; }
  void Sleep(double seconds) override { now += seconds; }
};

TEST(Drivers, AStallIsCaughtUpInFramesOfAtMostAThirtiethOfASecond) {
  MenuWorld w;
  StepClock clock;
  w.driver.Follow(clock);
  clock.now += 1.0;
  w.driver.CatchUp();
  // One second in steps of at most 1/30 s makes 30 frames.
  EXPECT_EQ(w.app.GetRuntime().GetTime().frameCount, 30);
  EXPECT_NEAR(w.driver.Seconds(), 1.0, 1e-9);
  // Frames run ahead of the clock are not run twice.
  w.driver.Frames(30, 1 / 30.0);
  w.driver.KeepAhead();
  clock.now += 0.5;
  w.driver.CatchUp();
  EXPECT_NEAR(w.driver.Seconds(), 2.5, 1e-9);
}

}  // namespace

namespace {

// The shipped content on a memory store, started, then showing `scene`.
struct ShippedWorld {
  host::AppInstance app{app_test::MemorySetup(ENTRENA_FIXTURES "/../../content")};
  host::Driver driver{app.GetRuntime()};
  host::ScreenModelBuilder models{driver};
  explicit ShippedWorld(const std::string& scene) {
    EXPECT_EQ(app.Start(), "");
    app.GetRuntime().GetPrefs().SetString("Ejercicio", "abs");
    app.GetRuntime().LoadScene(scene);
    driver.Frame(1 / 60.0);
    driver.Frame(1 / 60.0);
  }
};

TEST(ScreenModels, ModelsCarryTheirParametersAndTheRectangleTheyAreDrawnIn) {
  ShippedWorld routine("AbsRutina");
  routine.app.GetRuntime()
      .FindPath("Canvas/PanAbs/Controles/Escenario/Coach")
      ->GetComponent<engine::Animator>()
      ->SetBool("abdominales", true);
  nlohmann::json json = routine.models.Build().ToJson();
  ASSERT_EQ(json["models"].size(), 1u);
  const nlohmann::json& coach = json["models"][0];
  EXPECT_EQ(coach["model"], "coach");
  EXPECT_EQ(coach["parameters"]["abdominales"], true);
  EXPECT_EQ(coach["parameters"]["bici"], false);
  EXPECT_EQ(coach["stage"]["path"], "Canvas/PanAbs/Controles/Escenario");
  EXPECT_EQ(coach["stage"]["y"], 944);  // below the exercise list while no workout runs

  // The map and its pins share the map's rectangle; the map's camera is the model's camera.
  ShippedWorld map("ZoomableMap");
  json = map.models.Build().ToJson();
  ASSERT_EQ(json["models"].size(), 6u);
  for (const auto& m : json["models"]) {
    EXPECT_EQ(m["stage"]["path"], "Canvas/Mapa") << m["path"];
    EXPECT_EQ(m["model"], m["path"] == "Canvas/Mapa" ? "parkMap" : "pin");
  }
  EXPECT_GT(json["camera"]["position"][1].get<float>(), 30);

  // In AR the room and the marker stand in the world.
  ShippedWorld ar("AbsAR");
  json = ar.models.Build().ToJson();
  ASSERT_EQ(json["models"].size(), 1u);  // the marker hides until a floor is seen
  EXPECT_EQ(json["models"][0]["model"], "room");
  EXPECT_EQ(json["models"][0]["stage"], nullptr);
}

}  // namespace

namespace {

// A store whose disk takes nothing (full or read-only) until it is given room.
class DiskPrefs final : public engine::Prefs {
 public:
  explicit DiskPrefs(bool& room) : room_(room) {}
  bool Commit() override {
    if (room_) ForgetPending();
    return room_;
  }

 private:
  bool& room_;
};

// While the store cannot write, the model says the progress is not being saved, and the words
// a front end shows say so, and at the end what was lost; once the disk takes it again, both
// say that it is saved.
TEST(ScreenModels, ProgressTheStoreCannotWriteIsSaidToBeUnsaved) {
  bool room = true;
  host::AppSetup setup;
  setup.content = kContent;
  setup.prefs = std::make_unique<DiskPrefs>(room);
  host::AppInstance app(std::move(setup));
  ASSERT_EQ(app.Start(), "");
  host::Driver driver(app.GetRuntime());
  host::ScreenModelBuilder models(driver);
  engine::Prefs& prefs = app.GetRuntime().GetPrefs();
  EXPECT_FALSE(models.Build().unsaved);
  EXPECT_EQ(host::SavedAtExit(prefs, "/d/entrena.log"),
            "Entrena se ha cerrado; tu progreso está guardado.");

  room = false;
  prefs.SetString("Usuario", "Ana");
  app::AddWorkout(prefs, {"2026-01-01 10:00:00", "Plancha", 1});
  app::AddWorkout(prefs, {"2026-01-01 10:05:00", "Plancha", 1});
  driver.Frames(1, 1.0 / 60);
  const host::ScreenModel model = models.Build();
  EXPECT_TRUE(model.unsaved);
  EXPECT_EQ(model.ToJson()["unsaved"], true);
  EXPECT_EQ(host::SavingNotice(true, "/d/entrena.log"),
            "Tu progreso no se está guardando: no se puede escribir en el disco (el motivo está "
            "en /d/entrena.log). Entrena lo sigue intentando; si cierras ahora, perderás lo que "
            "hagas desde este momento.");
  EXPECT_EQ(host::SavedAtExit(prefs, "/d/entrena.log"),
            "Entrena se ha cerrado, pero no se han podido guardar los 2 últimos entrenamientos "
            "terminados y los últimos cambios de tu progreso: no se puede escribir en el disco "
            "(el motivo está en /d/entrena.log). Lo guardado antes de eso sigue guardado.");

  room = true;
  driver.Frames(1, 1.0 / 60);
  EXPECT_FALSE(models.Build().unsaved);
  EXPECT_EQ(host::SavingNotice(false, ""), "Tu progreso vuelve a guardarse.");
  EXPECT_EQ(host::SavedAtExit(prefs, ""), "Entrena se ha cerrado; tu progreso está guardado.");
}

}  // namespace
