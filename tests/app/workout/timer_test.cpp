/*
 * Drives the workout countdown by hand: a case stores preferences, builds a scene with a timer,
 * runs a first frame of zero length, then presses buttons and steps frames of chosen length. That
 * first frame adopts the stored duration and records the starting scale, so a duration has to be
 * stored before StartTimer. While the timer is not paused, a frame takes its length times the
 * scale off the remaining time and refreshes label and fill. Below zero it also plays the end
 * sound, stores the unlock and pauses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/workout/workout_timer.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using testing::ElementsAre;
using workout_test::TimerParts;
using workout_test::World;

// --- Display ---------------------------------------------------------------------------------

struct ClockCase {
  float seconds;
  const char* shown;
};

// Seconds are cut, not rounded: 119.99 becomes 119, which is 1 * 60 + 59 and reads 01:59. Minutes
// are padded to two digits but never roll over into hours, so 6000 reads 100:00.
TEST(WorkoutTimerDisplay, ShowsWholeMinutesAndSecondsWithTheFractionDropped) {
  const ClockCase cases[] = {
      {600, "10:00"},   {598.5f, "09:58"},  {59.9f, "00:59"}, {0.4f, "00:00"},   {0, "00:00"},
      {60, "01:00"},    {119.99f, "01:59"}, {300, "05:00"},   {900, "15:00"},    {5999, "99:59"},
      {6000, "100:00"}, {60000, "1000:00"}, {9.5f, "00:09"},  {61.25f, "01:01"}, {3599.9f, "59:59"},
  };
  World w;
  TimerParts p = w.StartTimer();
  for (const ClockCase& c : cases) {
    w.Press([&] { p.timer->ActualizarReloj(c.seconds); });
    EXPECT_EQ(p.label->text, c.shown) << c.seconds;
  }
  EXPECT_TRUE(w.Lines().empty());  // none of these finished the exercise
}

// The input is 9223371487098961920 seconds, exactly 60 * 153722858118316032, hence the :00. A
// 32-bit count or a division done in float could not give these digits.
TEST(WorkoutTimerDisplay, TheLargestTotalsBelowTwoToTheSixtyThreeSecondsConvertExactly) {
  // 2^63 - 2^39, the largest float that a 64-bit count of seconds still holds.
  EXPECT_EQ(app::FormatRemainingTime(0x1.fffffep62f), "153722858118316032:00");
}

// NaN needs its own case because every ordered comparison with it is false, so a plain "less than
// zero" test would let it through to an integer conversion that is undefined.
TEST(WorkoutTimerDisplay, BelowZeroAndNotANumberReadAsZero) {
  EXPECT_EQ(app::FormatRemainingTime(-0.001f), "00:00");
  EXPECT_EQ(app::FormatRemainingTime(-500), "00:00");
  EXPECT_EQ(app::FormatRemainingTime(std::numeric_limits<float>::quiet_NaN()), "00:00");
}

// --- Duration choice -------------------------------------------------------------------------

struct DurationCase {
  const char* stored;  // "TiempoDeEjecucion"; nullptr: never written
  float total;         // tiempoInical after the first frame (the scene says 42)
  bool chosen;         // the first frame paused the timer
};

// The stored text is matched as a whole, not parsed as a number: "05", " 5" and "5 " leave the
// scene's 42 in place just as "cinco" does. A match is turned into seconds, so "15" gives 15 * 60
// = 900.
TEST(WorkoutTimerDuration, FiveTenAndFifteenMinutesReplaceTheScenesTotal) {
  const DurationCase cases[] = {
      {"5", 300, true},  {"10", 600, true},  {"15", 900, true},    {nullptr, 42, false},
      {"", 42, false},   {"20", 42, false},  {"05", 42, false},    {" 5", 42, false},
      {"5 ", 42, false}, {"300", 42, false}, {"cinco", 42, false},
  };
  for (const DurationCase& c : cases) {
    World w;
    // Leaving the key out altogether differs from storing an empty text, yet both must end with an
    // empty tiempoRutina and the scene's own total.
    if (c.stored) w.Prefs().SetString("TiempoDeEjecucion", c.stored);
    // A scene that clears the paused flag shows whether the first frame called Pausar.
    TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
      t.tiempoInical = 42;
      t.estaPausado = false;
      t.escalaDeTiempo = 2;
    });
    const std::string what = c.stored ? c.stored : "(never written)";
    EXPECT_EQ(p.timer->tiempoInical, c.total) << what;
    EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, c.total) << what;
    EXPECT_EQ(p.timer->tiempoRutina, c.stored ? c.stored : "") << what;
    EXPECT_EQ(p.label->text, app::FormatRemainingTime(c.total)) << what;
    EXPECT_EQ(p.timer->estaPausado, c.chosen) << what;
    // The scale in force after the first frame's Pausar is what Reiniciar restores later.
    EXPECT_EQ(p.timer->esclalaDeTiempoInicial, c.chosen ? 0 : 2) << what;
    // Pausar moves the running scale 2 into this field and puts 0 in force; without a choice
    // nothing is saved and the field stays 0.
    EXPECT_EQ(p.timer->escalaDeTiempoAlPausar, c.chosen ? 2 : 0) << what;
    EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 0) << what;
  }
}

// This scene leaves the timer paused, so the first frame's Pausar has nothing to do and the scale
// stays 1. Three half-second frames leave 598.5, shown as 598 = 9 * 60 + 58.
TEST(WorkoutTimerDuration, TenMinutesReadTenThenNineFiftyEightAfterOneAndAHalfSeconds) {
  World w;
  w.Prefs().SetString("TiempoDeEjecucion", "10");
  TimerParts p = w.StartTimer();
  EXPECT_EQ(p.label->text, "10:00");
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(3, 0.5f);
  EXPECT_EQ(p.label->text, "09:58");
  EXPECT_FLOAT_EQ(p.fill->fillAmount, 598.5f / 600);
}

// Here the first frame's Pausar does take effect: it saves scale 1 and sets 0, and that 0 is then
// recorded as the starting scale. Reiniciar therefore clears the pause but restores 0, and the
// time stands at 300. The next Pausar saves 0 over the 1, so Continuar cannot bring it back
// either.
TEST(WorkoutTimerDuration, AChosenDurationFreezesATimerTheSceneLeftRunningUntilContinuar) {
  World w;
  w.Prefs().SetString("TiempoDeEjecucion", "5");
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.estaPausado = false;
    t.escalaDeTiempo = 1;
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(4, 0.5f);
  EXPECT_FALSE(p.timer->estaPausado);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 300);  // running at scale 0
  w.Press([&] { p.timer->Pausar(); });
  w.Press([&] { p.timer->Continuar(); });
  EXPECT_EQ(p.timer->escalaDeTiempo, 0);  // the pause saved scale 0

  // Continuar straight after the first frame is what brings the scene's scale back.
  World fresh;
  fresh.Prefs().SetString("TiempoDeEjecucion", "5");
  TimerParts q = fresh.StartTimer([](app::CtrTiempo& t) {
    t.estaPausado = false;
    t.escalaDeTiempo = 1;
  });
  fresh.Press([&] { q.timer->Continuar(); });
  fresh.Frames(4, 0.5f);
  EXPECT_EQ(q.timer->escalaDeTiempo, 1);
  // Four frames of 0.5 s at scale 1 take 2 s from 300.
  EXPECT_EQ(q.timer->tiempoAMostrarEnSegundos, 298);
}

// StartTimer's own frame has length zero and costs nothing; the two that follow take 0.5 * 2 each,
// so 30 becomes 28.
TEST(WorkoutTimerDuration, WithoutAChoiceATimerTheSceneLeftRunningRunsFromItsFirstFrame) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 30;
    t.estaPausado = false;
    t.escalaDeTiempo = 2;
  });
  w.Frames(2, 0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 28);
  EXPECT_EQ(p.label->text, "00:28");
}

// --- Finishing -------------------------------------------------------------------------------

struct FinishCase {
  const char* rutina;
  // The preference key set to 1 on finishing; nullopt means that the routine unlocks nothing.
  std::optional<std::string_view> unlocks;
};

// The chain matches exact text, including case and spaces. Its names are not the same set as the
// scene routes use: "crossJumps" and "caminadora" open a scene but unlock nothing here, while
// "saltocruz" unlocks Trotar.
TEST(WorkoutTimerFinishing, TheFinishedExerciseUnlocksTheNextOfTheChain) {
  const FinishCase cases[] = {
      {"abs", "Bicicleta"},      {"bicicleta", "Plancha"},     {"plancha", "Lagartija"},
      {"lagartija", "BrazoLat"}, {"brazo", "Fondo"},           {"fondo", "Sentadilla"},
      {"sentadilla", "Pierna"},  {"elevaPie", "Patada"},       {"patada", "FlexionT"},
      {"flexionT", "FlexionP"},  {"flexionP", "Caminar"},      {"caminar", "JumpJaks"},
      {"salto", "CrossJumps"},   {"saltocruz", "Trotar"},      {"trotar", "Burpees"},
      {"burpee", std::nullopt},  {"crossJumps", std::nullopt}, {"brazos", std::nullopt},
      {"fondos", std::nullopt},  {"caminadora", std::nullopt}, {"pressPecho", std::nullopt},
      {"", std::nullopt},        {"Abs", std::nullopt},        {"abs ", std::nullopt},
  };
  for (const FinishCase& c : cases) {
    World w;
    TimerParts p = w.StartTimer([&](app::CtrTiempo& t) {
      t.tiempoInical = 1;
      t.rutina = c.rutina;
    });
    w.Press([&] { p.timer->Reiniciar(); });
    // Counted after Reiniciar, so any difference later comes from the frames that finish the
    // exercise.
    const std::size_t keysBefore = w.Prefs().All().size();
    // From a total of 1 the frames leave 0.5, 0 and -0.5, and the third one finishes.
    w.Frames(3, 0.5f);
    const std::string what = std::string("rutina \"") + c.rutina + "\"";
    if (c.unlocks) {
      EXPECT_THAT(w.Lines(), ElementsAre("Uno")) << what;
      EXPECT_EQ(w.Prefs().GetString("EjercicioTerminado"), c.rutina) << what;
      EXPECT_EQ(w.Prefs().GetInt(*c.unlocks), 1) << what;
      // The two new keys are EjercicioTerminado and the unlocked exercise; an exact count shows
      // that no other exercise was unlocked along with it.
      EXPECT_EQ(w.Prefs().All().size(), keysBefore + 2) << what;
    } else {
      EXPECT_THAT(w.Lines(), ElementsAre("No cumple parametro")) << what;
      EXPECT_EQ(w.Prefs().Find("EjercicioTerminado"), nullptr) << what;
      EXPECT_EQ(w.Prefs().All().size(), keysBefore) << what;
    }
    // Either way the end sound plays and the timer pauses.
    EXPECT_EQ(p.effects->oneShots, 1) << what;
    EXPECT_EQ(p.effects->lastOneShot.Name(), "fin.wav") << what;
    EXPECT_TRUE(p.timer->estaPausado) << what;
    EXPECT_FALSE(p.pausa->ActiveSelf()) << what;
    EXPECT_TRUE(p.continuar->ActiveSelf()) << what;
  }
}

// The finishing test is strictly below zero. Halves and quarters are exact in binary, so the time
// lands on 0 after two frames and on -0.25 after the third, with no rounding to blur the boundary.
TEST(WorkoutTimerFinishing, ExactlyZeroHasNotFinishedTheFirstFrameBelowZeroHas) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 1;
    t.rutina = "abs";
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(2, 0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 0);
  EXPECT_FALSE(p.timer->estaPausado);
  EXPECT_EQ(p.label->text, "00:00");
  EXPECT_EQ(p.fill->fillAmount, 0);
  EXPECT_TRUE(w.Lines().empty());
  w.Frame(0.25f);
  EXPECT_THAT(w.Lines(), ElementsAre("Uno"));
  EXPECT_EQ(p.label->text, "00:00");
  // The image shows no less than nothing; the remaining time keeps its sign.
  EXPECT_EQ(p.fill->fillAmount, 0);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, -0.25f);
}

// The total is left at its default of 0. Reiniciar alone does not finish the exercise, because the
// check belongs to the frame; the first frame with a positive length takes the time below zero.
TEST(WorkoutTimerFinishing, AZeroTotalReadsZeroAndFinishesOnTheFirstRunningFrame) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) { t.rutina = "plancha"; });
  EXPECT_EQ(p.label->text, "00:00");
  w.Press([&] { p.timer->Reiniciar(); });
  EXPECT_TRUE(w.Lines().empty());
  w.Frame();
  EXPECT_THAT(w.Lines(), ElementsAre("Uno"));
  EXPECT_EQ(w.Prefs().GetInt("Lagartija"), 1);
}

// Pins the order inside the finishing step: the sound comes first, so when its player is missing
// the frame is abandoned before the unlock is stored and before the timer pauses.
TEST(WorkoutTimerFinishing, WithoutASoundEffectPlayerTheFrameEndsBeforeAnythingIsWritten) {
  World w;
  w.scenes->Scene("Bare", [&](engine::Runtime& r) {
    auto parts = World::AddTimer(r, [](app::CtrTiempo& t) { t.rutina = "abs"; });
    // The AudioSource shares its object with the ControladorSonido, so destroying that object
    // removes both and leaves Instance empty.
    r.DestroyNow(parts.effects->GetObject());
  });
  w.Load("Bare");
  w.Frame(0);
  auto* timer = w.rt->FindObjectOfType<app::CtrTiempo>();
  w.Press([&] { timer->Reiniciar(); });
  // Cleared after the restart so that the log holds just what the single frame below reports.
  w.ClearLog();
  w.Frame();
  EXPECT_THAT(w.Lines(),
              ElementsAre("error: CtrTiempo::OnFrame() on \"Timer\": "
                          "ControladorSonido.Instance is empty; skipped the rest of it"));
  EXPECT_EQ(w.Prefs().Find("Bicicleta"), nullptr);
  EXPECT_FALSE(timer->estaPausado);
}

// --- States ----------------------------------------------------------------------------------

TEST(WorkoutTimerStates, WaitingShowsTheTotalWithTheContinueButtonHidden) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) { t.tiempoInical = 90; });
  EXPECT_TRUE(p.timer->estaPausado);
  EXPECT_EQ(p.label->text, "01:30");
  EXPECT_FALSE(p.continuar->ActiveSelf());
  // The first frame records the scale the scene set, here the 1 from AddTimer, for Reiniciar to
  // restore.
  EXPECT_EQ(p.timer->esclalaDeTiempoInicial, 1);
  w.Frames(4, 0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 90);
  EXPECT_EQ(p.fill->fillAmount, 1);  // never set while waiting
}

// Walks one timer through its states at scale 2, where a half-second frame takes a whole second.
// The remaining time goes 90, 88 after two frames, 88 throughout the pause, 87 one frame after
// resuming, and 90 again on restart.
TEST(WorkoutTimerStates, ReiniciarRunsPausarFreezesAndContinuarResumes) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 90;
    t.escalaDeTiempo = 2;
  });
  // The buttons start in the opposite of the state Reiniciar leaves, so the checks below fail if
  // it skips one of them.
  p.inicia->SetActive(false);
  p.pausa->SetActive(false);
  p.continuar->SetActive(true);

  w.Press([&] { p.timer->Reiniciar(); });  // waiting -> running
  EXPECT_FALSE(p.timer->estaPausado);
  EXPECT_TRUE(p.inicia->ActiveSelf());
  EXPECT_TRUE(p.pausa->ActiveSelf());
  EXPECT_FALSE(p.continuar->ActiveSelf());
  w.Frames(2, 0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 88);
  // Holds the last frame's scaled length, 0.5 * 2, not the sum over both frames.
  EXPECT_EQ(p.timer->tiempoDelFrameConTimeScale, 1);
  EXPECT_FLOAT_EQ(p.fill->fillAmount, 88.f / 90);

  w.Press([&] { p.timer->Pausar(); });  // running -> paused
  EXPECT_TRUE(p.timer->estaPausado);
  EXPECT_EQ(p.timer->escalaDeTiempo, 0);
  EXPECT_EQ(p.timer->escalaDeTiempoAlPausar, 2);
  EXPECT_FALSE(p.pausa->ActiveSelf());
  EXPECT_TRUE(p.continuar->ActiveSelf());
  w.Frames(4, 0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 88);
  EXPECT_EQ(p.label->text, "01:28");

  w.Press([&] { p.timer->Continuar(); });  // paused -> running
  EXPECT_FALSE(p.timer->estaPausado);
  EXPECT_EQ(p.timer->escalaDeTiempo, 2);
  EXPECT_TRUE(p.pausa->ActiveSelf());
  EXPECT_FALSE(p.continuar->ActiveSelf());
  w.Frame(0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 87);

  w.Press([&] { p.timer->Pausar(); });  // paused -> running again, by Reiniciar
  w.Press([&] { p.timer->Reiniciar(); });
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 90);
  // Pausar had set the scale to 0; Reiniciar takes the recorded starting scale, not the one in
  // force.
  EXPECT_EQ(p.timer->escalaDeTiempo, 2);
  EXPECT_FALSE(p.timer->estaPausado);
}

// Continuar puts back the scale saved by the last effective Pausar. A waiting timer has had none,
// so the saved value is still 0 and the timer counts as running without losing time. Reiniciar
// uses the recorded starting scale 1 instead, and one frame then gives 89.5.
TEST(WorkoutTimerStates, ContinuarFromWaitingClearsTheFlagButTheTimeStaysFrozen) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) { t.tiempoInical = 90; });
  w.Press([&] { p.timer->Continuar(); });
  EXPECT_FALSE(p.timer->estaPausado);
  EXPECT_EQ(p.timer->escalaDeTiempo, 0);
  EXPECT_TRUE(p.pausa->ActiveSelf());
  EXPECT_FALSE(p.continuar->ActiveSelf());
  w.Frames(4, 0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 90);
  w.Press([&] { p.timer->Reiniciar(); });  // the real start
  w.Frame(0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 89.5f);
}

// Finishing leaves the remaining time at -0.5. Continuar does not reset it, so the next frame
// takes it to -1, again below zero, and the sound, the log line and the unlock all happen a second
// time.
TEST(WorkoutTimerStates, ContinuarAfterFinishingRepeatsTheFinishingStepOnTheNextFrame) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 1;
    t.rutina = "abs";
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(3, 0.5f);
  ASSERT_TRUE(p.timer->estaPausado);
  EXPECT_THAT(w.Lines(), ElementsAre("Uno"));
  w.Frames(3, 0.5f);
  EXPECT_EQ(p.effects->oneShots, 1);  // finished is paused

  w.Press([&] { p.timer->Continuar(); });
  EXPECT_FALSE(p.timer->estaPausado);
  w.Prefs().SetInt("Bicicleta", 0);  // so the repeated write shows
  w.Frame(0.5f);
  EXPECT_THAT(w.Lines(), ElementsAre("Uno", "Uno"));
  EXPECT_EQ(p.effects->oneShots, 2);
  EXPECT_EQ(w.Prefs().GetInt("Bicicleta"), 1);
  EXPECT_TRUE(p.timer->estaPausado);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, -1);

  w.Press([&] { p.timer->Reiniciar(); });  // finished -> a fresh run
  // Reiniciar writes the label itself; no frame has run since the press.
  EXPECT_EQ(p.label->text, "00:01");
  EXPECT_FALSE(p.timer->estaPausado);
}

// Pausar acts only on a timer that is not already paused. If the second call ran in full, it would
// save the current scale 0 over the 3 and Continuar would resume a frozen timer.
TEST(WorkoutTimerStates, ASecondPausarDoesNothingSoContinuarRestoresTheFirstPausesScale) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 90;
    t.escalaDeTiempo = 3;
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Press([&] { p.timer->Pausar(); });
  w.Press([&] { p.timer->Pausar(); });
  EXPECT_EQ(p.timer->escalaDeTiempoAlPausar, 3);
  w.Press([&] { p.timer->Continuar(); });
  EXPECT_EQ(p.timer->escalaDeTiempo, 3);
  w.Press([&] { p.timer->Continuar(); });  // a second Continuar does nothing either
  EXPECT_EQ(p.timer->escalaDeTiempo, 3);
}

// After 100 half-second frames 50 of 100 seconds remain, so the fill is 0.5. Reiniciar refreshes
// time and label directly but leaves the image to the frame code.
TEST(WorkoutTimerStates, ReiniciarWhileRunningResetsTheLabelAtOnceAndTheFillNextFrame) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) { t.tiempoInical = 100; });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(100, 0.5f);
  EXPECT_EQ(p.label->text, "00:50");
  EXPECT_FLOAT_EQ(p.fill->fillAmount, 0.5f);
  w.Press([&] { p.timer->Reiniciar(); });
  EXPECT_EQ(p.label->text, "01:40");
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 100);
  EXPECT_FLOAT_EQ(p.fill->fillAmount, 0.5f);
  // A frame of zero length redraws the fill without using up time, so the result is exactly 100 /
  // 100.
  w.Frame(0);
  EXPECT_EQ(p.fill->fillAmount, 1);
}

// Subtracting 0.5 * -2 adds a second per frame, so ten frames turn 10 into 20. The ratio 20 / 10
// would be 2, and the fill is held at 1.
TEST(WorkoutTimerStates, ANegativeScaleGrowsTheTimeAndTheImageShowsAFullFill) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 10;
    t.escalaDeTiempo = -2;
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(10, 0.5f);
  EXPECT_EQ(p.timer->tiempoAMostrarEnSegundos, 20);
  EXPECT_EQ(p.label->text, "00:20");
  EXPECT_EQ(p.fill->fillAmount, 1);
}

// Guards against drift over a long run. Between 512 and 1024 neighbouring floats lie 2^-14 apart,
// about 0.00006 s, so repeatedly subtracting a sixtieth from a plain float total could move the
// finish by several frames.
TEST(WorkoutTimerStates, FifteenMinutesOfSixtiethsFinishOnTheFirstFramePastNineHundredSeconds) {
  World w;
  w.Prefs().SetString("TiempoDeEjecucion", "15");
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) { t.rutina = "abs"; });
  w.Press([&] { p.timer->Reiniciar(); });
  // As a float this is slightly more than a sixtieth, so 54000 steps come to about 900.00005 and
  // the count below reaches 54000.
  const float dt = 1 / 60.f;
  // The frame on which the exact sum of frame times first passes 900 s.
  int expected = 0;
  // Summing in double keeps the rounding error far below that small excess over 900.
  for (double sum = 0; sum <= 900; sum += dt) ++expected;
  int frames = 0;
  // The margin of ten frames ends the loop if the timer finishes late or not at all.
  while (!p.timer->estaPausado && frames < expected + 10) {
    w.Frame(dt);
    ++frames;
  }
  EXPECT_EQ(frames, expected);
}

// --- Buttons that leave ----------------------------------------------------------------------

struct RouteCase {
  const char* stored;
  const char* scene;  // nullptr: stays
};

// LoadScene stores the flag and logs the exercise whether or not a route exists. Plurals and other
// capitals, such as "brazos" or "Abs", match nothing and leave the timer in "Workout".
TEST(WorkoutTimerRouting, LoadSceneOpensTheRoutineSceneOfTheStoredExercise) {
  const RouteCase cases[] = {
      {"abs", "AbsRutina"},
      {"plancha", "AbsRutina"},
      {"brazo", "BrazosRutina"},
      {"fondo", "BrazosRutina"},
      {"brazos", nullptr},
      {"fondos", nullptr},
      {"elevaPie", "GluteosRutina"},
      {"flexionP", "CalentRutina"},
      {"crossJumps", "HItRutina"},
      {"burpee", "HItRutina"},
      {"pressHombro", "PressHombroAR"},
      {"contractorPecho", "ContractorPechoAR"},
      {"", nullptr},
      {"Abs", nullptr},
  };
  for (const RouteCase& c : cases) {
    World w;
    w.Prefs().SetString("Ejercicio", c.stored);
    // A value that no case stores, so the check on rutina shows that LoadScene replaced it with
    // the stored exercise.
    TimerParts p = w.StartTimer([](app::CtrTiempo& t) { t.rutina = "before"; });
    w.Press([&] { p.timer->LoadScene(); });
    EXPECT_EQ(w.SceneName(), c.scene ? c.scene : "Workout") << c.stored;
    EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1) << c.stored;
    EXPECT_THAT(w.Lines(), ElementsAre(c.stored)) << c.stored;
    if (!c.scene) {
      EXPECT_EQ(p.timer->rutina, c.stored);
    }
  }
}

TEST(WorkoutTimerRouting, SelecionarTiempoOpensTheDurationScene) {
  World w;
  TimerParts p = w.StartTimer();
  w.Press([&] { p.timer->SelecionarTiempo(); });
  EXPECT_EQ(w.SceneName(), "SelectTiempo");
}

// The log order shows that the record is loaded before the congratulation.
TEST(WorkoutTimerRouting, DesbloqueoReloadsTheRecordFromTheStoreAndCongratulates) {
  World w;
  TimerParts p = w.StartTimer();
  // Written after the scene has started, so the record can show it only if Desbloqueo reads the
  // store again.
  w.Prefs().SetInt("Plancha", 1);
  w.Press([&] { p.timer->Desbloqueo(); });
  EXPECT_EQ(app::DataCtrl::Instance(*w.rt).data.plancha, 1);
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD", "Felicidades desbloqueaste un ejercicio"));
}

// With "abs" as the current exercise, finishing a run would unlock Bicicleta. Desbloqueo only
// reloads what is stored, so neither the record nor the store gains that unlock.
TEST(WorkoutTimerRouting, DesbloqueoLeavesNoUnlockTheStoreDoesNotHold) {
  World w;
  // Stored first so that LoadData below has an exercise to pick up.
  w.Prefs().SetString("Ejercicio", "abs");
  TimerParts p = w.StartTimer();
  app::DataCtrl& data = app::DataCtrl::Instance(*w.rt);
  data.LoadData();
  ASSERT_EQ(data.ejercicio, "abs");
  w.Press([&] { p.timer->Desbloqueo(); });
  EXPECT_EQ(data.data.bicicleta, 0);
  EXPECT_EQ(w.Prefs().Find("Bicicleta"), nullptr);
}

}  // namespace
