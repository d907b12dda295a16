/*
 * Runs a workout countdown: the first frame copies the total into the remaining time, and each
 * later step subtracts the frame time and redraws the bar and the label. Once nothing remains,
 * frames call Desbloqueo instead of counting. LoadScene is separate from the count and picks its
 * scene by the stored exercise.
 */
#include "app/workout/countdown_timer.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "app/state/catalogue.hpp"
#include "app/workout/progress.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

namespace {

// The largest whole number not above `value` (value >= 0), saturating far beyond any workout.
std::int64_t WholePart(double value) {
  // An int64 ends near 9.22e18, and casting a larger double is undefined behaviour.
  if (value >= 9.2e18) return INT64_MAX;
  return value > 0 ? static_cast<std::int64_t>(value) : 0;
}

}  // namespace

std::string FormatCountdownTime(float seconds) {
  // In double, so both parts are the largest whole numbers not above the exact values.
  const double t = seconds > 0 ? static_cast<double>(seconds) : 0.0;
  // 125.7 seconds give 2.095 minutes, cut to 2, and a rest of 5.7, cut to 5: "02:05".
  const std::int64_t minutes = WholePart(t / 60);
  // fmod of infinity is NaN, so an infinite time shows zero seconds.
  const std::int64_t rest = std::isfinite(t) ? WholePart(std::fmod(t, 60.0)) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64, minutes, rest);
  return text;
}

void CtrTiempoDos::OnFirstFrame() { timeValue = time; }

void CtrTiempoDos::OnFrame() {
  if (timeValue > 0) {
    // The last step may go below zero; the label then reads 00:00, and Desbloqueo starts on the
    // following frame.
    timeValue -= GetRuntime().GetTime().deltaTime;
    // The share still left: 45 of 60 seconds fill 0.75. A total of 0 starts with nothing
    // remaining, so it does not reach this division.
    imagen->SetFillAmount(timeValue / time);
  } else {
    Desbloqueo();
  }
  timerText->SetText(FormatCountdownTime(timeValue));
}

void CtrTiempoDos::Desbloqueo() { ReloadProgressAndCongratulate(GetRuntime()); }

void CtrTiempoDos::LoadScene() {
  engine::Runtime& rt = GetRuntime();
  rutina = rt.GetPrefs().GetString(cat::keys::kEjercicio);
  rt.GetLog().Write(rutina);
  if (auto scene = cat::CountdownRoute(rutina)) rt.LoadScene(std::string(*scene));
}

void CtrTiempoDos::Reflect(engine::TypeInfo<CtrTiempoDos>& t) {
  t.Field("timer", &CtrTiempoDos::timer)
      .ReadOnlyField("timeValue", &CtrTiempoDos::timeValue)
      .Field("timerText", &CtrTiempoDos::timerText)
      .Field("imagen", &CtrTiempoDos::imagen)
      .Field("time", &CtrTiempoDos::time)
      .ReadOnlyField("rutina", &CtrTiempoDos::rutina)
      .Field("escalaDeTiempoAlPausar", &CtrTiempoDos::escalaDeTiempoAlPausar)
      .Field("estaPausado", &CtrTiempoDos::estaPausado)
      .Method("Desbloqueo", &CtrTiempoDos::Desbloqueo)
      .Method("LoadScene", &CtrTiempoDos::LoadScene);
}

}  // namespace app
