#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/workout_record.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// What "Mi progreso" shows, worked out from the history and the present moment.
struct ProgressSummary {
  static constexpr std::size_t kChartDays = 14;

  int weekWorkouts = 0;  // Monday to today
  double weekMinutes = 0;
  int totalWorkouts = 0;
  double totalMinutes = 0;
  int streakDays = 0;  // days in a row with a workout, ending today (or yesterday, still alive)
  std::vector<WorkoutRecord> latest;  // newest first
  // Minutes per day, oldest first; the last one is today. `chartDays` are their days of month.
  std::array<double, kChartDays> chartMinutes{};
  std::array<int, kChartDays> chartDays{};
};

// Sums `records` as of `now` ("YYYY-MM-DD HH:MM:SS"), keeping the `latestCount` newest. Records
// whose time cannot be read count only in the totals.
ProgressSummary Summarize(const std::vector<WorkoutRecord>& records, std::string_view now,
                          std::size_t latestCount);

// "5 min", "2,5 min": minutes as a person reads them, to a tenth.
std::string FormatMinutes(double minutes);
// One line of the last sessions: "23/12 18:05 · Abdominales comunes · 5 min".
std::string FormatSession(const WorkoutRecord& record);

// The "Mi progreso" screen: workouts and minutes this week and in all, the streak of days, the
// last sessions and a bar per day of the last two weeks, read from the history on its first
// frame.
class CtrProgreso : public engine::Component {
 public:
  engine::Ref<engine::Text> semana;
  engine::Ref<engine::Text> total;
  engine::Ref<engine::Text> racha;
  std::vector<engine::Ref<engine::Text>> sesiones;  // newest first; unused ones are hidden
  engine::Ref<engine::Object> sinSesiones;          // shown while the history is empty
  std::vector<engine::Ref<engine::Image>> barras;   // oldest day first; fill = share of the most
  std::vector<engine::Ref<engine::Text>> dias;      // each bar's day of the month
  std::vector<engine::Ref<engine::Text>> minutos;   // each bar's minutes, "5" ("" on a day off)

  // Shows the history as it is now.
  void Actualizar();
  static void Reflect(engine::TypeInfo<CtrProgreso>& t);

 protected:
  void OnFirstFrame() override;
};

}  // namespace app
