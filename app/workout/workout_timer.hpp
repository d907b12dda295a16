#pragma once

#include <string>
#include <vector>

#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// "MM:SS" for a remaining time in seconds: whole seconds with the fraction dropped, minutes
// with at least two digits (100:00 and up for long totals). Below zero reads as 00:00.
std::string FormatRemainingTime(float seconds);

// Times one exercise: counts a total of 5, 10 or 15 minutes (or the scene's own total) down at
// its own time scale, shows it as text and as a radial fill, and when the time runs out plays
// the end sound, unlocks the next exercise of the chain in the store and pauses.
class CtrTiempo : public engine::Component {
 public:
  engine::Ref<engine::Object> panPausaCron;
  engine::Ref<engine::Object> panPlayCron;
  engine::Ref<engine::Object> selectTime;
  engine::Ref<engine::Object> cronometro;
  float tiempoInical = 0;    // total time, seconds
  float escalaDeTiempo = 0;  // timer seconds per second of frame time
  engine::Ref<engine::Text> myText;
  float tiempoDelFrameConTimeScale = 0;
  float tiempoAMostrarEnSegundos = 0;  // remaining; below zero once finished
  float escalaDeTiempoAlPausar = 0;
  float esclalaDeTiempoInicial = 0;
  bool estaPausado = true;
  engine::Ref<engine::Image> imagen;
  std::string rutina;  // the exercise being timed, looked up when the time runs out
  std::string tiempoRutina;
  engine::Ref<engine::Object> reiniicarBtn;
  engine::Ref<engine::Object> pausaBtn;
  engine::Ref<engine::Object> continuarBtn;
  engine::Ref<engine::Object> inicia;
  engine::Ref<engine::Object> reinicia;
  engine::Ref<engine::Object> sonidoEjercicioCompletado;
  engine::AudioClip tiempoTerminado;

  // Runs the finishing step when `tiempoEnSegundos` is strictly below zero, then shows the
  // time (0 when finished) in myText.
  void ActualizarReloj(float tiempoEnSegundos);
  // Pauses a running timer, remembering its scale; does nothing when already paused.
  void Pausar();
  // Resumes a paused timer with the scale saved by the last pause; nothing when running.
  void Continuar();
  // Starts again from the full time at the scene's starting scale, from any state.
  void Reiniciar();
  // Opens the routine scene of the exercise stored under "Ejercicio"; an unknown id stays.
  void LoadScene();
  // Opens the duration selection scene.
  void SelecionarTiempo();
  // Reloads the progress record from the store and congratulates in the log.
  void Desbloqueo();
  // Wakes `watcher` at the timer's next change of state (a start, pause, continuation,
  // restart or finish), for a component that sleeps while the timer stands still. Once: a
  // watcher asks again each time it goes to sleep.
  void AvisarAlCambiar(engine::Component& watcher);
  static void Reflect(engine::TypeInfo<CtrTiempo>& t);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // Sets the remaining time, field and exact count together.
  void SetRemaining(float seconds);
  void Finish();
  // Wakes the watchers that asked to hear of a change.
  void Avisar();

  // The exact remaining time. The field is a float, and subtracting some 54000 frame steps
  // from it one by one would let a 15-minute workout drift by a good part of a second.
  double remaining_ = 0;
  bool recorded_ = false;                                 // this run's finish is in the history
  std::vector<engine::Ref<engine::Component>> watchers_;  // asleep until the next change
};

}  // namespace app
