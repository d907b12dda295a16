/*
 * Checks how the two workout routers turn the exercise or duration held in the preferences into
 * the next scene. Load builds one scene with both routers, and a simulated button press then calls
 * the router method. The outcome is read from the scene name, the preferences and the log. The
 * last test follows a duration through the preferences into the stopwatch scene, where a timer
 * picks it up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/workout/workout_routers.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using testing::ElementsAre;
using workout_test::World;

struct Routers {
  app::CtrlSelctTiempo* duration = nullptr;
  app::CtrlVideoTut* tutorial = nullptr;
};

// Scene "Screen" holding both routers, loaded.
Routers Load(World& w) {
  Routers r;
  // The builder fills r through its reference capture, so the pointers are set only once the scene
  // has been built.
  w.scenes->Scene("Screen", [&](engine::Runtime& rt) {
    r.duration = &rt.CreateObject("Duracion").AddComponent<app::CtrlSelctTiempo>();
    r.tutorial = &rt.CreateObject("Tutorial").AddComponent<app::CtrlVideoTut>();
  });
  w.Load("Screen");
  w.Frame();
  return r;
}

struct RouteCase {
  const char* stored;
  const char* duration;  // CtrlSelctTiempo; nullptr: stays
  const char* tutorial;  // CtrlVideoTut
};

TEST(WorkoutRouters, BothRoutersOpenTheSceneTheirTableGivesTheStoredExercise) {
  const RouteCase cases[] = {
      {"abs", "AbsRutina", "AbsAR"},
      {"bicicleta", "AbsRutina", "AbsAR"},
      {"lagartija", "BrazosRutina", "BrazosAR"},
      {"brazo", "BrazosRutina", "BrazosAR"},
      {"fondo", "BrazosRutina", "BrazosAR"},
      {"elevaPie", "GluteosRutina", "GluteosAR"},
      {"flexionP", "CalentRutina", "CalentAR"},
      {"caminar", "CalentRutina", "CalentAR"},
      {"trotar", "HItRutina", "HItRutina"},
      {"crossJumps", "HItRutina", "HItRutina"},
      {"pressHombro", "PressHombroAR", "PressHombroAR"},
      {"caminadora", "CaminadoraAR", "CaminadoraAR"},
      {"brazos", nullptr, nullptr},
      {"fondos", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"Trotar", nullptr, nullptr},
  };
  for (const RouteCase& c : cases) {
    for (bool tutorial : {false, true}) {
      // A fresh world per case keeps preferences and scene from carrying over to the next one.
      World w;
      w.Prefs().SetString("Ejercicio", c.stored);
      Routers r = Load(w);
      w.ClearLog();
      w.Press([&] { tutorial ? r.tutorial->LoadScene() : r.duration->LoadScene(); });
      const char* expected = tutorial ? c.tutorial : c.duration;
      const std::string what = std::string(tutorial ? "CtrlVideoTut " : "CtrlSelctTiempo ") +
                               "with \"" + c.stored + "\"";
      EXPECT_EQ(w.SceneName(), expected ? expected : "Screen") << what;
      // The flag becomes 1 even when the stored text matches no route and the screen stays.
      EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1) << what;
      EXPECT_THAT(w.Lines(), ElementsAre(c.stored)) << what;
      if (!expected) {
        // The router is read only when its scene is still open.
        EXPECT_EQ(tutorial ? r.tutorial->rutina : r.duration->rutina, c.stored) << what;
      }
    }
  }
}

TEST(WorkoutRouters, ADurationButtonStoresItsTextUnchangedAndOpensTheStopwatch) {
  for (const char* text : {"5", "10", "15", "", "veinte"}) {
    World w;
    Routers r = Load(w);
    w.Press([&] { r.duration->tiempoDelCronometro(text); });
    EXPECT_EQ(w.Prefs().GetString("TiempoDeEjecucion"), text);
    EXPECT_EQ(w.SceneName(), "Cronometro");
  }
}

TEST(WorkoutRouters, TheTenMinuteButtonStartsTheStopwatchFromSixHundredSeconds) {
  World w;
  Routers r = Load(w);
  app::CtrTiempo* timer = nullptr;
  // Gives the otherwise empty stopwatch scene a timer before the press opens it; its 42 must give
  // way to 10 * 60 = 600.
  w.scenes->Scene("Cronometro", [&](engine::Runtime& rt) {
    World::AddController(rt);
    timer = World::AddTimer(rt, [](app::CtrTiempo& t) { t.tiempoInical = 42; }).timer;
  });
  w.Press([&] { r.duration->tiempoDelCronometro("10"); });
  w.Frame();
  EXPECT_EQ(timer->tiempoInical, 600);
  EXPECT_EQ(timer->myText->text, "10:00");
}

}  // namespace
