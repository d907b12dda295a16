/*
 * Runs a workout timer to its end and checks the rows this leaves in the stored history. A test
 * sets the shared WallClock where the date matters, presses Reiniciar and steps one-second frames
 * past the timer's length. The rows are then read back through app::Workouts, and in one test they
 * also go through the JSON export and its parser.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/state/progress_file.hpp"
#include "app/state/progress_rules.hpp"
#include "app/state/workout_record.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using workout_test::TimerParts;
using workout_test::World;

// 2026-12-23 18:30:00 in the test's local time, whatever the zone.
std::time_t Wednesday() {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 23;
  local.tm_hour = 18;
  local.tm_min = 30;
  // A negative flag makes mktime work out daylight saving for that date, so the hour stays 18:30
  // in any zone.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(WorkoutHistory, AFinishedRunAddsOneRowWithItsMinutesCommittedWithTheUnlock) {
  World w;
  w.rt->Shared<app::WallClock>().now = [] { return Wednesday(); };
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 90;
    t.rutina = "abs";
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(91, 1);
  // Reads the store afresh on each call, so the later size checks see rows added since.
  auto history = [&] { return app::Workouts(w.Prefs()); };
  ASSERT_EQ(history().size(), 1u);
  // 90 seconds / 60 gives the 1.5 minutes.
  EXPECT_EQ(history()[0], (app::WorkoutRecord{"2026-12-23 18:30:00", "abs", 1.5}));
  // The frame's commit took the row with the unlock.
  EXPECT_FALSE(w.Prefs().HasDirty());
  EXPECT_EQ(w.Prefs().GetInt("Bicicleta"), 1);

  // Continuing after the end finishes again without training: no second row. A new run counts.
  w.Press([&] { p.timer->Continuar(); });
  w.Frames(2, 1);
  EXPECT_EQ(history().size(), 1u);
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(91, 1);
  EXPECT_EQ(history().size(), 2u);
}

TEST(WorkoutHistory, AnExerciseWithoutAnUnlockIsRecordedToo) {
  World w;
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 60;
    t.rutina = "caminadora";
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(61, 1);
  ASSERT_EQ(app::Workouts(w.Prefs()).size(), 1u);
  EXPECT_EQ(app::Workouts(w.Prefs())[0].exercise, "caminadora");
  EXPECT_EQ(app::Workouts(w.Prefs())[0].minutes, 1);
}

TEST(WorkoutHistory, ARowOfAClockPastTheYear9999AndATimerOfTwoDaysReadsBackFromAnExport) {
  World w;
  // The first term is the start of the year 10000 in UTC; 400 days more keep the local date past
  // 9999 in every zone.
  w.rt->Shared<app::WallClock>().now = [] { return std::time_t{253402300800 + 400 * 86400}; };
  TimerParts p = w.StartTimer([](app::CtrTiempo& t) {
    t.tiempoInical = 2 * 86400;
    t.rutina = "abs";
  });
  w.Press([&] { p.timer->Reiniciar(); });
  w.Frames(2 * 86400 + 1, 1);
  ASSERT_EQ(app::Workouts(w.Prefs()).size(), 1u);
  // Both values are capped: the date at the last second of 9999, and 2880 minutes at 1440, one
  // day.
  EXPECT_EQ(app::Workouts(w.Prefs())[0], (app::WorkoutRecord{"9999-12-31 23:59:59", "abs", 1440}));
  app::ProgressOutcome why;
  const auto read = app::ParseProgress(app::ProgressToJson(app::ReadProgress(w.Prefs())), why);
  ASSERT_TRUE(read) << why.error;
  EXPECT_EQ(read->history, app::Workouts(w.Prefs()));
}

}  // namespace
