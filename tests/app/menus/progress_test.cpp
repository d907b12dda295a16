/*
 * Feeds lists of workout records and a fixed "now" to Summarize, and checks the week, the totals,
 * the streak, the two-week chart and the latest sessions; a last test checks the texts made from
 * minutes and sessions. Passing the time in as a string keeps the results independent of the day
 * the tests run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menus/progress_screen.hpp"

namespace {

using app::WorkoutRecord;

// "Now" is Wednesday 2026-12-23; that week began on Monday the 21st.
constexpr const char* kNow = "2026-12-23 18:30:00";

// `what` is printed on failure, since all rows run inside one test.
struct SummaryCase {
  const char* what;
  std::vector<WorkoutRecord> records;
  int weekWorkouts;
  double weekMinutes;
  int totalWorkouts;
  double totalMinutes;
  int streak;
};

TEST(ProgressSummary, CountsTheWeekFromMondayTheTotalsAndTheStreakOfDays) {
  // The streak counts days, not workouts, and runs back from today, or from yesterday when today
  // has none yet. Workouts on the 21st and 22nd give 2; one on the 21st alone gives 0, because the
  // 22nd is empty. Two on the 23rd count as one day, and the gap on the 22nd ends it at 1.
  // February 30 has the shape of a date but is none, so it adds just to the totals.
  const SummaryCase cases[] = {
      {"nothing yet", {}, 0, 0, 0, 0, 0},
      {"today only", {{"2026-12-23 08:00:00", "abs", 5}}, 1, 5, 1, 5, 1},
      {"Monday counts, Sunday before does not",
       {{"2026-12-20 23:59:59", "abs", 5}, {"2026-12-21 00:00:00", "plancha", 10}},
       1,
       10,
       2,
       15,
       0},
      {"a streak is still alive before today's workout",
       {{"2026-12-21 10:00:00", "abs", 5}, {"2026-12-22 10:00:00", "abs", 5}},
       2,
       10,
       2,
       10,
       2},
      {"a day off ends it",
       {{"2026-12-19 10:00:00", "abs", 5},
        {"2026-12-21 10:00:00", "abs", 5},
        {"2026-12-23 10:00:00", "abs", 5},
        {"2026-12-23 11:00:00", "abs", 5}},
       3,
       15,
       4,
       20,
       1},
      {"across a month and a year",
       {{"2025-12-31 10:00:00", "abs", 5},
        {"2026-01-01 10:00:00", "abs", 5},
        {"2026-12-22 10:00:00", "abs", 2.5},
        {"2026-12-23 10:00:00", "abs", 2.5}},
       2,
       5,
       4,
       15,
       2},
      {"records from the future and unreadable times count only in the totals",
       {{"2026-12-24 10:00:00", "abs", 5}, {"ayer", "abs", 5}, {"2026-02-30 10:00:00", "abs", 5}},
       0,
       0,
       3,
       15,
       0},
  };
  for (const SummaryCase& c : cases) {
    // The last argument limits the list of latest sessions, which these rows do not look at.
    const app::ProgressSummary s = app::Summarize(c.records, kNow, 5);
    EXPECT_EQ(s.weekWorkouts, c.weekWorkouts) << c.what;
    EXPECT_DOUBLE_EQ(s.weekMinutes, c.weekMinutes) << c.what;
    EXPECT_EQ(s.totalWorkouts, c.totalWorkouts) << c.what;
    EXPECT_DOUBLE_EQ(s.totalMinutes, c.totalMinutes) << c.what;
    EXPECT_EQ(s.streakDays, c.streak) << c.what;
  }
}

TEST(ProgressSummary, TheChartHasTwoWeeksEndingTodayAndTheLatestComeNewestFirst) {
  const std::vector<WorkoutRecord> records = {
      {"2026-12-09 10:00:00", "abs", 5},       // fourteen days ago: before the chart
      {"2026-12-10 10:00:00", "plancha", 10},  // thirteen days ago: the chart's first day
      {"2026-12-23 09:00:00", "abs", 5},
      {"2026-12-23 07:00:00", "trotar", 15},    // added later, earlier in the day
      {"2026-12-23 09:00:00", "sentadilla", 5}  // the same second: the one added last is newer
  };
  const app::ProgressSummary s = app::Summarize(records, kNow, 3);
  EXPECT_EQ(s.chartMinutes.front(), 10);
  EXPECT_EQ(s.chartDays.front(), 10);
  // Slot 0 is the 10th and slot 13 is today, the 23rd, whose three sessions add up: 5 + 15 + 5 =
  // 25. Slot 12, the 22nd, has no workout and must stay in the chart as 0.
  EXPECT_EQ(s.chartMinutes.back(), 25);
  EXPECT_EQ(s.chartDays.back(), 23);
  EXPECT_EQ(s.chartMinutes[12], 0);
  // Stops the test when the list is shorter, as the lines below index into it.
  ASSERT_EQ(s.latest.size(), 3u);
  EXPECT_EQ(s.latest[0].exercise, "sentadilla");
  EXPECT_EQ(s.latest[1].exercise, "abs");
  // The order follows the time and not the position in the list: trotar was added after abs but
  // began at 07:00, so it comes last. The session of the 10th falls outside the limit of 3.
  EXPECT_EQ(s.latest[2].exercise, "trotar");
}

TEST(ProgressSummary, MinutesAndSessionsReadAsAPersonWritesThem) {
  EXPECT_EQ(app::FormatMinutes(5), "5 min");
  EXPECT_EQ(app::FormatMinutes(2.5), "2,5 min");
  // Minutes are rounded to one decimal and a zero decimal is dropped: 0.04 becomes 0 and 1.96
  // becomes 2, not "2,0".
  EXPECT_EQ(app::FormatMinutes(0.04), "0 min");
  EXPECT_EQ(app::FormatMinutes(1.96), "2 min");
  EXPECT_EQ(app::FormatSession({"2026-12-03 07:05:00", "abs", 5}),
            "03/12 07:05 · Abdominales comunes · 5 min");
  EXPECT_EQ(app::FormatSession({"2026-12-03 07:05:00", "pressPecho", 15}),
            "03/12 07:05 · Press de pecho · 15 min");
  // A time that cannot be read and an exercise without a known name are shown as they are stored,
  // so an odd record still gives a line.
  EXPECT_EQ(app::FormatSession({"ayer", "nuevo", 1}), "ayer · nuevo · 1 min");
}

}  // namespace
