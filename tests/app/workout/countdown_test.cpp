/*
 * Checks a countdown clock frame by frame: the time left, the text and fill drawn from it, what
 * happens once it has run out, and the scene its LoadScene opens for a stored exercise. Load
 * builds the timer but runs no frame, so each test chooses the first time step itself. Exact float
 * comparisons work because the steps used, such as 0.5 and 0.125, are exact in binary.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "app/workout/countdown_timer.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using testing::ElementsAre;
using workout_test::World;

// Pointers into the World's scene, valid while that World lives.
struct Countdown {
  app::CtrTiempoDos* timer = nullptr;
  engine::Text* label = nullptr;
  engine::Image* fill = nullptr;
};

// Scene "Countdown" with a DataCtrl and a CtrTiempoDos of total `total`, loaded, before its
// first frame.
Countdown Load(World& w, float total) {
  Countdown c;
  w.scenes->Scene("Countdown", [&](engine::Runtime& r) {
    World::AddController(r);
    c.label = &r.CreateObject("Reloj").AddComponent<engine::Text>();
    c.fill = &r.CreateObject("Relleno").AddComponent<engine::Image>();
    c.timer = &r.CreateObject("Timer").AddComponent<app::CtrTiempoDos>();
    c.timer->timerText = c.label;
    c.timer->imagen = c.fill;
    c.timer->time = total;
  });
  w.Load("Countdown");
  w.ClearLog();
  return c;
}

struct ClockCase {
  float seconds;
  const char* shown;
};

// Fractions are cut, not rounded: 125.7 is 2 minutes and 5.7 seconds, shown as "02:05", and
// 59.999996 must stay "00:59". Minutes never roll over into hours, so 3600 reads "60:00" and 6000
// needs three digits.
TEST(CountdownTimerDisplay, ShowsMinutesAndSecondsCutFromTheExactTime) {
  const ClockCase cases[] = {
      {125.7f, "02:05"},     {90, "01:30"},         {60, "01:00"},      {59.9f, "00:59"},
      {0.4f, "00:00"},       {600, "10:00"},        {5999.5f, "99:59"}, {6000, "100:00"},
      {59.999996f, "00:59"}, {119.99999f, "01:59"}, {3600, "60:00"},
  };
  for (const ClockCase& c : cases) {
    World w;
    Countdown t = Load(w, c.seconds);
    w.Frame(0);  // the first frame shows the total, less a zero step
    EXPECT_EQ(t.label->text, c.shown) << c.seconds;
    EXPECT_EQ(app::FormatCountdownTime(c.seconds), c.shown) << c.seconds;
  }
}

TEST(CountdownTimerDisplay, BelowZeroAndNotANumberReadAsZero) {
  EXPECT_EQ(app::FormatCountdownTime(-0.01f), "00:00");
  EXPECT_EQ(app::FormatCountdownTime(-90), "00:00");
  // Every ordered comparison with NaN is false, so a plain "less than zero" check would let it
  // through.
  EXPECT_EQ(app::FormatCountdownTime(std::numeric_limits<float>::quiet_NaN()), "00:00");
}

// The first frame already subtracts its step: 90 - 0.5 = 89.5, shown as "01:29". With 59 more half
// seconds, 30 have passed and 60 remain, a fill of 60/90.
TEST(CountdownTimer, CountsDownByTheFrameTimeBeforeTheFirstDisplay) {
  World w;
  Countdown t = Load(w, 90);
  w.Frame(0.5f);
  EXPECT_EQ(t.timer->timeValue, 89.5f);
  EXPECT_EQ(t.label->text, "01:29");
  w.Frames(59, 0.5f);
  EXPECT_EQ(t.timer->timeValue, 60);
  EXPECT_EQ(t.label->text, "01:00");
  EXPECT_FLOAT_EQ(t.fill->fillAmount, 60.f / 90);
  // Leaves 59.875, so the minute drops as soon as the time is below 60.
  w.Frame(0.125f);
  EXPECT_EQ(t.label->text, "00:59");
  EXPECT_TRUE(w.Lines().empty());
}

TEST(CountdownTimer, TheFrameThatCrossesZeroShowsZeroAndEveryLaterFrameRunsDesbloqueo) {
  World w;
  Countdown t = Load(w, 1);
  // 1 - 0.75 = 0.25, then -0.5. The stored time keeps its negative value while text and fill show
  // zero, and the crossing frame itself logs nothing.
  w.Frames(2, 0.75f);
  EXPECT_EQ(t.timer->timeValue, -0.5f);
  EXPECT_EQ(t.label->text, "00:00");
  EXPECT_EQ(t.fill->fillAmount, 0);
  EXPECT_TRUE(w.Lines().empty());
  w.Frames(2, 0.75f);
  EXPECT_EQ(t.timer->timeValue, -0.5f);  // finished: it no longer changes
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD", "Felicidades desbloqueaste un ejercicio",
                                     "Se cargo LD", "Felicidades desbloqueaste un ejercicio"));
  // Running out leaves no "EjercicioTerminado" entry in the preferences.
  EXPECT_TRUE(w.Prefs().All().count("EjercicioTerminado") == 0);
}

TEST(CountdownTimer, AZeroTotalRunsDesbloqueoFromTheFirstFrameAndNeverSetsTheFill) {
  World w;
  Countdown t = Load(w, 0);
  // A marker value: with a total of 0 the fraction left would be 0/0, so the fill must keep 0.7.
  t.fill->SetFillAmount(0.7f);
  w.Frame();
  EXPECT_EQ(t.label->text, "00:00");
  EXPECT_EQ(t.fill->fillAmount, 0.7f);
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD", "Felicidades desbloqueaste un ejercicio"));
}

struct RouteCase {
  const char* stored;
  const char* scene;  // nullptr: stays
};

// This table differs from the coach's: "brazos" and "fondos" lead to a scene here, while "brazo"
// and "fondo" stay put. The stored id is logged either way, even when empty.
TEST(CountdownTimerRouting, LoadSceneUsesItsOwnTableAndMarksNoHandOver) {
  const RouteCase cases[] = {
      {"abs", "AbsRutina"},       {"bicicleta", "AbsRutina"},  {"lagartija", "BrazosRutina"},
      {"brazos", "BrazosRutina"}, {"fondos", "BrazosRutina"},  {"brazo", nullptr},
      {"fondo", nullptr},         {"patada", "GluteosRutina"}, {"crossJumps", "HItRutina"},
      {"trotar", "HItRutina"},    {"flexionT", nullptr},       {"caminar", nullptr},
      {"caminadora", nullptr},    {"pressPecho", nullptr},     {"", nullptr},
  };
  for (const RouteCase& c : cases) {
    World w;
    w.Prefs().SetString("Ejercicio", c.stored);
    // A total of 90 keeps the countdown running, so its finishing messages can't mix with the one
    // expected line.
    Countdown t = Load(w, 90);
    w.Press([&] { t.timer->LoadScene(); });
    EXPECT_EQ(w.SceneName(), c.scene ? c.scene : "Countdown") << c.stored;
    EXPECT_THAT(w.Lines(), ElementsAre(c.stored)) << c.stored;
    EXPECT_EQ(w.Prefs().Find("EscenaCargada"), nullptr) << c.stored;
  }
}

}  // namespace
