/*
 * Counts a workout down and settles what its end means. The first frame takes the total from the
 * store or the scene; each later frame subtracts scaled time and passes the result to
 * ActualizarReloj, which shows it or, below zero, goes through Finish. Finish writes the flag and
 * the history row, then pauses, which ends the counting. The exact count in remaining_ and the
 * float field move together, and each change of state ends in Avisar, which wakes the components
 * that asked.
 */
#include "app/workout/workout_timer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "app/state/catalogue.hpp"
#include "app/workout/progress.hpp"
#include "app/workout/sound_effects.hpp"
#include "app/workout/workout_history.hpp"
#include "app/workout/workout_routers.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

std::string FormatRemainingTime(float seconds) {
  // Whole seconds; NaN and times below zero read as zero, and only times past what 64 bits
  // hold saturate (every float below 2^63 converts exactly).
  std::int64_t whole = 0;
  // The cast below is defined only for values that fit, so larger ones are caught first; NaN fails
  // both comparisons and leaves zero.
  if (seconds >= 0x1p63f) {
    whole = INT64_MAX;
  } else if (seconds > 0) {
    whole = static_cast<std::int64_t>(seconds);
  }
  // Minutes and seconds, each at least two digits: written by hand, as this runs every frame.
  char text[48];
  char* at = text;
  // For 75.9 seconds, whole is 75 and the parts are 1 and 15, giving 01:15; 6000 seconds give
  // 100:00.
  for (const std::int64_t part : {whole / 60, whole % 60}) {
    if (at != text) *at++ = ':';
    if (part < 10) *at++ = '0';
    at = std::to_chars(at, text + sizeof text, part).ptr;
  }
  // to_chars writes no terminator, so the string is built from the range.
  return std::string(text, at);
}

void CtrTiempo::SetRemaining(float seconds) {
  tiempoAMostrarEnSegundos = seconds;
  remaining_ = seconds;
  // A newly set time is a new run, which may add its own history row.
  recorded_ = false;
}

void CtrTiempo::OnFirstFrame() {
  continuarBtn->SetActive(false);
  engine::Prefs& prefs = GetRuntime().GetPrefs();
  prefs.SetInt(cat::keys::kEscenaCargada, 0);
  tiempoRutina = prefs.GetString(cat::keys::kTiempoDeEjecucion);
  // A stored "10" makes the total 600 seconds, shown as 10:00; a text other than these three
  // leaves the scene's own total.
  if (tiempoRutina == "5") {
    tiempoInical = 300;
    Pausar();
  } else if (tiempoRutina == "10") {
    tiempoInical = 600;
    Pausar();
  } else if (tiempoRutina == "15") {
    tiempoInical = 900;
    Pausar();
  }
  esclalaDeTiempoInicial = escalaDeTiempo;
  SetRemaining(tiempoInical);
  ActualizarReloj(tiempoInical);
  Avisar();
}

void CtrTiempo::AvisarAlCambiar(engine::Component& watcher) {
  for (const auto& w : watchers_) {
    // Asking twice before a change keeps one entry.
    if (w.TryGet() == &watcher) return;
  }
  watchers_.emplace_back(&watcher);
}

void CtrTiempo::Avisar() {
  // Waking cannot call back here, but a watcher's OnFrame may ask again later.
  std::vector<engine::Ref<engine::Component>> woken;
  woken.swap(watchers_);
  for (const auto& w : woken) {
    if (engine::Component* c = w.TryGet()) c->WakeFrames();
  }
}

void CtrTiempo::OnFrame() {
  // Stopped, paused or finished it has nothing to count: Continuar and Reiniciar wake it.
  if (estaPausado) {
    SleepFrames();
    return;
  }
  const float dt = GetRuntime().GetTime().deltaTime;
  tiempoDelFrameConTimeScale = dt * escalaDeTiempo;
  // Whoever wrote the field last is right; otherwise keep counting exactly.
  if (tiempoAMostrarEnSegundos != static_cast<float>(remaining_)) {
    // The field differs from the rounded count only after an outside write, such as a jump to 300,
    // which then becomes the new exact count.
    remaining_ = tiempoAMostrarEnSegundos;
  }
  // Both factors are widened first, so the product is not rounded to float before it is
  // subtracted.
  remaining_ -= static_cast<double>(dt) * static_cast<double>(escalaDeTiempo);
  tiempoAMostrarEnSegundos = static_cast<float>(remaining_);
  // The image clamps what it shows; the remaining time keeps its sign.
  imagen->SetFillAmount(tiempoAMostrarEnSegundos / tiempoInical);
  ActualizarReloj(tiempoAMostrarEnSegundos);
}

void CtrTiempo::ActualizarReloj(float tiempoEnSegundos) {
  // Exactly zero still shows 00:00 without finishing; the next frame that counts takes it below.
  // Only the local copy is reset, so the field stays negative and tells others that the run is
  // over.
  if (tiempoEnSegundos < 0) {
    Finish();
    tiempoEnSegundos = 0;
  }
  myText->SetText(FormatRemainingTime(tiempoEnSegundos));
}

void CtrTiempo::Finish() {
  ControladorSonido::Current(GetRuntime()).EjecutarSonido(tiempoTerminado);
  // An exercise without a finishing key unlocks nothing, yet its workout still enters the history
  // below.
  if (auto key = cat::FinishingKeyFor(rutina)) {
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    prefs.SetString(cat::keys::kEjercicioTerminado, rutina);
    prefs.SetInt(*key, 1);
    GetRuntime().GetLog().Write("Uno");
  } else {
    GetRuntime().GetLog().Write("No cumple parametro");
  }
  // One history row per run: Continuar after the end finishes again without any time trained.
  if (!recorded_) {
    // The full total is recorded, not the time counted, so a frame that overshoots zero adds
    // nothing.
    RecordFinishedWorkout(GetRuntime(), rutina, tiempoInical);
    recorded_ = true;
  }
  Pausar();
  // Pausar has already told the watchers if the timer was running; this call reaches them when it
  // was paused and Pausar returned early.
  Avisar();
}

void CtrTiempo::Pausar() {
  // A second pause would save the scale of 0 set by the first, and Continuar would then resume a
  // timer that never moves.
  if (estaPausado) return;
  pausaBtn->SetActive(false);
  continuarBtn->SetActive(true);
  escalaDeTiempoAlPausar = escalaDeTiempo;
  estaPausado = true;
  escalaDeTiempo = 0;
  SleepFrames();
  Avisar();
}

void CtrTiempo::Continuar() {
  if (!estaPausado) return;
  pausaBtn->SetActive(true);
  continuarBtn->SetActive(false);
  estaPausado = false;
  escalaDeTiempo = escalaDeTiempoAlPausar;
  // OnFrame put itself to sleep while paused, so clearing the flag alone would not restart the
  // count.
  WakeFrames();
  Avisar();
}

void CtrTiempo::Reiniciar() {
  inicia->SetActive(true);
  pausaBtn->SetActive(true);
  continuarBtn->SetActive(false);
  estaPausado = false;
  // This is the scale noted on the first frame, not the one saved by the last pause, so a restart
  // drops later changes of speed.
  escalaDeTiempo = esclalaDeTiempoInicial;
  WakeFrames();
  SetRemaining(tiempoInical);
  ActualizarReloj(tiempoInical);
  // Told last, so that watchers wake to the full time and the new scale.
  Avisar();
}

void CtrTiempo::LoadScene() { RouteToExerciseScene(GetRuntime(), rutina, &cat::WorkoutRoute); }

void CtrTiempo::SelecionarTiempo() {
  GetRuntime().LoadScene(std::string(cat::scenes::kSelectTiempo));
}

void CtrTiempo::Desbloqueo() { ReloadProgressAndCongratulate(GetRuntime()); }

// Values that the timer works out itself are registered read-only; the exact count, the history
// flag and the watchers are not registered.
void CtrTiempo::Reflect(engine::TypeInfo<CtrTiempo>& t) {
  t.Field("panPausaCron", &CtrTiempo::panPausaCron)
      .Field("panPlayCron", &CtrTiempo::panPlayCron)
      .Field("selectTime", &CtrTiempo::selectTime)
      .Field("cronometro", &CtrTiempo::cronometro)
      .Field("tiempoInical", &CtrTiempo::tiempoInical)
      .Field("escalaDeTiempo", &CtrTiempo::escalaDeTiempo)
      .Field("myText", &CtrTiempo::myText)
      .ReadOnlyField("tiempoDelFrameConTimeScale", &CtrTiempo::tiempoDelFrameConTimeScale)
      .ReadOnlyField("tiempoAMostrarEnSegundos", &CtrTiempo::tiempoAMostrarEnSegundos)
      .ReadOnlyField("escalaDeTiempoAlPausar", &CtrTiempo::escalaDeTiempoAlPausar)
      .ReadOnlyField("esclalaDeTiempoInicial", &CtrTiempo::esclalaDeTiempoInicial)
      .Field("estaPausado", &CtrTiempo::estaPausado)
      .Field("imagen", &CtrTiempo::imagen)
      .Field("rutina", &CtrTiempo::rutina)
      .ReadOnlyField("tiempoRutina", &CtrTiempo::tiempoRutina)
      .Field("reiniicarBtn", &CtrTiempo::reiniicarBtn)
      .Field("pausaBtn", &CtrTiempo::pausaBtn)
      .Field("continuarBtn", &CtrTiempo::continuarBtn)
      .Field("inicia", &CtrTiempo::inicia)
      .Field("reinicia", &CtrTiempo::reinicia)
      .Field("sonidoEjercicioCompletado", &CtrTiempo::sonidoEjercicioCompletado)
      .Field("tiempoTerminado", &CtrTiempo::tiempoTerminado)
      .Method("ActualizarReloj", &CtrTiempo::ActualizarReloj)
      .Method("Pausar", &CtrTiempo::Pausar)
      .Method("Continuar", &CtrTiempo::Continuar)
      .Method("Reiniciar", &CtrTiempo::Reiniciar)
      .Method("LoadScene", &CtrTiempo::LoadScene)
      .Method("SelecionarTiempo", &CtrTiempo::SelecionarTiempo)
      .Method("Desbloqueo", &CtrTiempo::Desbloqueo);
}

}  // namespace app
