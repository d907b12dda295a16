/*
 * Turns the stored workout history into a summary as of one moment and writes it into the screen's
 * widgets. The first frame triggers a refresh, which formats the clock's time once and hands it
 * with the records to the summing function. That function reads neither clock nor store, so its
 * result depends on its arguments alone. Time strings become calendar days there, and the week,
 * the chart and the streak are worked out by day arithmetic rather than elapsed hours.
 */
#include "app/menus/progress_screen.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/state/catalogue.hpp"
#include "app/state/progress_rules.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

// The day of a record time, or nothing when it is not one.
std::optional<sys_days> DayOf(std::string_view when) {
  // Converted to a serial day count, so that subtracting days crosses months and years correctly.
  const auto day = progress_rules::RecordDay(when);
  if (!day) return std::nullopt;
  return sys_days(*day);
}

// Only exactly 1 takes the singular; zero reads "0 días".
std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ProgressSummary Summarize(const std::vector<WorkoutRecord>& records, std::string_view now,
                          std::size_t latestCount) {
  ProgressSummary summary;
  const std::optional<sys_days> today = DayOf(now);
  // Monday of this week: weekday 0 is Sunday.
  std::optional<sys_days> monday;
  if (today) {
    const unsigned weekday = std::chrono::weekday(*today).c_encoding();
    // Steps back to Monday: Wednesday (3) gives (3 + 6) % 7 = 2 days, Monday (1) gives 0 and
    // Sunday (0) gives 6, so Sunday closes the week.
    monday = *today - days((weekday + 6) % 7);
  }
  std::vector<sys_days> trained;
  for (const WorkoutRecord& record : records) {
    ++summary.totalWorkouts;
    summary.totalMinutes += record.minutes;
    const std::optional<sys_days> day = DayOf(record.when);
    // The totals are already counted above; a record dated after today also stops here, which
    // keeps `back` below from going negative.
    if (!day || !today || *day > *today) continue;
    trained.push_back(*day);
    if (*day >= *monday) {
      ++summary.weekWorkouts;
      summary.weekMinutes += record.minutes;
    }
    const auto back = (*today - *day).count();
    if (back < static_cast<long>(ProgressSummary::kChartDays)) {
      // Today (back 0) lands in slot 13 and 13 days ago in slot 0.
      summary.chartMinutes[ProgressSummary::kChartDays - 1 - static_cast<std::size_t>(back)] +=
          record.minutes;
    }
  }
  if (today) {
    for (std::size_t i = 0; i < ProgressSummary::kChartDays; ++i) {
      // Filled for days without workouts too; with today on 3 March of a common year, slot 0 reads
      // 18.
      const sys_days day = *today - days(ProgressSummary::kChartDays - 1 - i);
      summary.chartDays[i] = static_cast<int>(unsigned(std::chrono::year_month_day(day).day()));
    }
    // The binary searches below need sorted days; several workouts on one day collapse into one.
    std::sort(trained.begin(), trained.end());
    trained.erase(std::unique(trained.begin(), trained.end()), trained.end());
    // A streak is still alive on a day not trained yet.
    sys_days day = *today;
    // With neither today nor yesterday trained, the loop ends at once and the streak stays 0.
    if (!std::binary_search(trained.begin(), trained.end(), day)) day -= days(1);
    while (std::binary_search(trained.begin(), trained.end(), day)) {
      ++summary.streakDays;
      day -= days(1);
    }
  }
  // Newest first: by time, and in the order they were added within one second.
  std::vector<std::size_t> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not records, so a tie can be broken by position: the higher index was added
  // later and comes first. Comparing the strings orders them by time because the format is
  // fixed-width, from year down to second.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return records[a].when > records[b].when || (records[a].when == records[b].when && a > b);
  });
  for (std::size_t i = 0; i < order.size() && i < latestCount; ++i) {
    summary.latest.push_back(records[order[i]]);
  }
  return summary;
}

std::string FormatMinutes(double minutes) {
  // Rounding comes before the split so that a carry reaches the whole part: 2.96 becomes 30 tenths
  // and prints "3 min", while 2.5 becomes 25 and prints "2,5 min".
  const double tenths = std::round(minutes * 10);
  char text[48];
  if (std::fmod(tenths, 10) == 0) {
    std::snprintf(text, sizeof text, "%.0f min", tenths / 10);
  } else {
    std::snprintf(text, sizeof text, "%.0f,%.0f min", std::trunc(tenths / 10),
                  std::fmod(tenths, 10));
  }
  return text;
}

std::string FormatSession(const WorkoutRecord& record) {
  // An id missing from the catalogue's history names is shown as it is, and so is a time that
  // fails the format check.
  const auto name = catalogue::HistoryNameFor(record.exercise);
  std::string when = record.when;
  if (progress_rules::IsRecordTime(record.when)) {
    // "YYYY-MM-DD HH:MM:SS" -> "DD/MM HH:MM"
    when =
        record.when.substr(8, 2) + "/" + record.when.substr(5, 2) + " " + record.when.substr(11, 5);
  }
  return when + " · " + std::string(name ? *name : std::string_view(record.exercise)) + " · " +
         FormatMinutes(record.minutes);
}

void CtrProgreso::OnFirstFrame() { Actualizar(); }

void CtrProgreso::Actualizar() {
  engine::Runtime& runtime = GetRuntime();
  const std::string now = progress_rules::FormatRecordTime(runtime.Shared<WallClock>().now());
  // The number of session lines in the scene decides how many records are kept.
  const ProgressSummary summary = Summarize(Workouts(runtime.GetPrefs()), now, sesiones.size());

  semana->SetText(
      "Esta semana: " + Plural(summary.weekWorkouts, "entrenamiento", "entrenamientos") + " · " +
      FormatMinutes(summary.weekMinutes));
  total->SetText("En total: " + Plural(summary.totalWorkouts, "entrenamiento", "entrenamientos") +
                 " · " + FormatMinutes(summary.totalMinutes));
  racha->SetText("Racha actual: " + Plural(summary.streakDays, "día", "días"));
  for (std::size_t i = 0; i < sesiones.size(); ++i) {
    const bool used = i < summary.latest.size();
    sesiones[i]->SetText(used ? FormatSession(summary.latest[i]) : "");
    sesiones[i]->GetObject().SetActive(used);
  }
  sinSesiones->SetActive(summary.latest.empty());

  // The array has a fixed size, so the maximum exists; it is 0 when no minutes fall in the chart,
  // hence the guard on the division below.
  const double most = *std::max_element(summary.chartMinutes.begin(), summary.chartMinutes.end());
  // The bars are the last days up to today, whatever their number in the scene.
  const std::size_t bars = std::min(barras.size(), ProgressSummary::kChartDays);
  for (std::size_t i = 0; i < bars; ++i) {
    // With 7 bars the slots run from 7 to 13, so the last bar is today.
    const std::size_t day = ProgressSummary::kChartDays - bars + i;
    const double minutes = summary.chartMinutes[day];
    barras[i]->SetFillAmount(most > 0 ? static_cast<float>(minutes / most) : 0.0f);
    if (i < dias.size()) dias[i]->SetText(std::to_string(summary.chartDays[day]));
    // Only a whole number fits above a bar at a readable size: "5", "3" for 2,5 minutes (the
    // sessions below give the tenths).
    if (i < minutos.size()) {
      // At least 1, so that a short workout of 0.3 minutes does not read "0".
      const long whole = std::max(1L, std::lround(minutes));
      minutos[i]->SetText(minutes > 0 ? std::to_string(whole) : "");
    }
  }
}

void CtrProgreso::Reflect(engine::TypeInfo<CtrProgreso>& t) {
  t.Field("semana", &CtrProgreso::semana)
      .Field("total", &CtrProgreso::total)
      .Field("racha", &CtrProgreso::racha)
      .Field("sesiones", &CtrProgreso::sesiones)
      .Field("sinSesiones", &CtrProgreso::sinSesiones)
      .Field("barras", &CtrProgreso::barras)
      .Field("dias", &CtrProgreso::dias)
      .Field("minutos", &CtrProgreso::minutos)
      .Method("Actualizar", &CtrProgreso::Actualizar);
}

}  // namespace app
