/*
 * Steers a workout from start to finish card around one timer. Button methods start, pause, resume
 * or restart the timer and invoke the matching event list, while underWay_ records whether a run
 * is in progress and decides which of them apply. OnFrame watches the remaining time, shows the
 * finish once it drops below zero, and sleeps while there is nothing to watch. From the card the
 * person goes on to the exercise just unlocked or back to the menu.
 */
#include "app/workout/workout_flow.hpp"

#include <cmath>

#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

namespace {

// An id without a history name is shown as it is, so the card's text is never missing its
// exercise.
std::string NameOf(const std::string& id) {
  const auto name = cat::HistoryNameFor(id);
  return name ? std::string(*name) : id;
}

}  // namespace

// Follows the unlock chain one step: the key that finishing `id` grants is looked up among the
// rows' unlockKey, and the first row with it is next. Empty when `id` grants no key or no row
// needs it.
std::string FlujoEntrenamiento::NextExercise(const std::string& id) {
  const auto key = cat::FinishingKeyFor(id);
  if (!key) return {};
  for (const cat::HomeExercise& row : cat::kHomeExercises) {
    if (row.unlockKey == *key) return std::string(row.id);
  }
  return {};
}

void FlujoEntrenamiento::OnFirstFrame() {
  confirmacion->SetActive(false);
  final->SetActive(false);
}

// Serves both the first start and a restart, so it clears whatever an earlier run left on screen.
// The timer is restarted along with underWay_ because OnFrame reads a negative remaining time
// during a run as the finish.
void FlujoEntrenamiento::Empezar() {
  confirmacion->SetActive(false);
  final->SetActive(false);
  empezar->SetActive(false);
  temporizador->Reiniciar();
  underWay_ = true;
  WakeFrames();
  alEmpezar.Invoke(GetRuntime());
}

void FlujoEntrenamiento::Pausar() {
  // A second press, or one outside a run, stops here, so alPausar is invoked once for each actual
  // pause.
  if (!underWay_ || temporizador->estaPausado) return;
  temporizador->Pausar();
  alPausar.Invoke(GetRuntime());
}

void FlujoEntrenamiento::Continuar() {
  if (!underWay_ || !temporizador->estaPausado) return;
  temporizador->Continuar();
  alContinuar.Invoke(GetRuntime());
}

void FlujoEntrenamiento::Seguir() {
  if (underWay_) {
    Continuar();
  } else {
    Empezar();
  }
}

void FlujoEntrenamiento::PedirReinicio() {
  // Only a run in progress is worth asking about. The timer is not paused while the question is
  // up.
  if (underWay_) {
    confirmacion->SetActive(true);
  } else {
    Empezar();
  }
}

void FlujoEntrenamiento::ConfirmarReinicio() { Empezar(); }

void FlujoEntrenamiento::CancelarReinicio() { confirmacion->SetActive(false); }

void FlujoEntrenamiento::SiguienteEjercicio() {
  const std::string next = NextExercise(temporizador->rutina);
  const auto scene = cat::WorkoutRoute(next);
  // Both checks come before alSalir, so with nowhere to go no exit handler runs and the stored
  // exercise stays.
  if (next.empty() || !scene) return;
  engine::Runtime& rt = GetRuntime();
  alSalir.Invoke(rt);
  // The id is stored before LoadData and LoadScene, so the reload and the next scene, whose
  // components read this key, find the new exercise.
  rt.GetPrefs().SetString(cat::keys::kEjercicio, next);
  DataCtrl::Instance(rt).LoadData();
  rt.LoadScene(std::string(*scene));
}

void FlujoEntrenamiento::VolverAlMenu() {
  engine::Runtime& rt = GetRuntime();
  alSalir.Invoke(rt);
  rt.LoadScene(std::string(cat::scenes::kMenu));
}

void FlujoEntrenamiento::OnFrame() {
  // Zero itself still counts as running. ShowFinish clears underWay_, which keeps the card from
  // being built again on the next frame and lets the check below put this to sleep.
  if (underWay_ && temporizador->tiempoAMostrarEnSegundos < 0) ShowFinish();
  // Nothing to look for until Empezar, or while the timer stands still: its steps wake this.
  CtrTiempo* timer = temporizador.TryGet();
  // TryGet allows for an unset timer: before a run the line above does not touch it, and here
  // there is nothing to ask for a wake-up, so this stays awake.
  if (timer != nullptr && (!underWay_ || timer->estaPausado)) {
    timer->AvisarAlCambiar(*this);
    SleepFrames();
  }
}

void FlujoEntrenamiento::ShowFinish() {
  underWay_ = false;
  const CtrTiempo& timer = *temporizador;
  // Rounded to whole minutes: 60 seconds reads "1 minuto", 300 reads "5 minutos".
  const long minutes = std::lround(timer.tiempoInical / 60);
  resumen->SetText(NameOf(timer.rutina) + " · " + std::to_string(minutes) +
                   (minutes == 1 ? " minuto" : " minutos"));
  const std::string next = NextExercise(timer.rutina);
  // Three endings: a next exercise is named, a catalogue exercise without one closes its
  // progression, and an id outside the catalogue leaves the line blank.
  if (!next.empty()) {
    desbloqueo->SetText("Desbloqueaste: " + NameOf(next) + ".");
  } else if (cat::FindExercise(timer.rutina) != nullptr) {
    desbloqueo->SetText("Completaste toda la progresión.");
  } else {
    desbloqueo->SetText("");
  }
  siguiente->SetActive(!next.empty());
  // The run can end while the restart question is still open; it would otherwise stay up with the
  // card.
  confirmacion->SetActive(false);
  // What stops with the workout first, so that a coach whose stop shows a continue button
  // leaves it hidden under the card.
  alTerminar.Invoke(GetRuntime());
  timer.continuarBtn->SetActive(false);
  timer.inicia->SetActive(false);
  final->SetActive(true);
}

// underWay_ is not registered: it is state of the current run, set only by Empezar and ShowFinish.
void FlujoEntrenamiento::Reflect(engine::TypeInfo<FlujoEntrenamiento>& t) {
  t.Field("temporizador", &FlujoEntrenamiento::temporizador)
      .Field("empezar", &FlujoEntrenamiento::empezar)
      .Field("confirmacion", &FlujoEntrenamiento::confirmacion)
      .Field("final", &FlujoEntrenamiento::final)
      .Field("resumen", &FlujoEntrenamiento::resumen)
      .Field("desbloqueo", &FlujoEntrenamiento::desbloqueo)
      .Field("siguiente", &FlujoEntrenamiento::siguiente)
      .Field("alEmpezar", &FlujoEntrenamiento::alEmpezar)
      .Field("alPausar", &FlujoEntrenamiento::alPausar)
      .Field("alContinuar", &FlujoEntrenamiento::alContinuar)
      .Field("alTerminar", &FlujoEntrenamiento::alTerminar)
      .Field("alSalir", &FlujoEntrenamiento::alSalir)
      .Method("Empezar", &FlujoEntrenamiento::Empezar)
      .Method("Pausar", &FlujoEntrenamiento::Pausar)
      .Method("Continuar", &FlujoEntrenamiento::Continuar)
      .Method("Seguir", &FlujoEntrenamiento::Seguir)
      .Method("PedirReinicio", &FlujoEntrenamiento::PedirReinicio)
      .Method("ConfirmarReinicio", &FlujoEntrenamiento::ConfirmarReinicio)
      .Method("CancelarReinicio", &FlujoEntrenamiento::CancelarReinicio)
      .Method("SiguienteEjercicio", &FlujoEntrenamiento::SiguienteEjercicio)
      .Method("VolverAlMenu", &FlujoEntrenamiento::VolverAlMenu);
}

}  // namespace app
