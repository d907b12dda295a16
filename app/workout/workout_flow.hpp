#pragma once

#include <string>

#include "app/workout/workout_timer.hpp"
#include "engine/core/event_list.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// One flow for a workout around its timer: one start starts the timer and whatever content
// binds to `alEmpezar` (the coach, the instruction); pause and continue do the same with theirs;
// a restart while a workout is under way asks first; when the time runs out a finish card says
// what was done and what was unlocked and offers the next exercise or the menu.
class FlujoEntrenamiento : public engine::Component {
 public:
  engine::Ref<CtrTiempo> temporizador;
  engine::Ref<engine::Object> empezar;  // the start button, shown while no workout is under way
  engine::Ref<engine::Object> confirmacion;  // "restart?" with its two answers
  engine::Ref<engine::Object> final;         // the finish card
  engine::Ref<engine::Text> resumen;         // what was done: exercise and minutes
  engine::Ref<engine::Text> desbloqueo;      // what finishing unlocked
  engine::Ref<engine::Object> siguiente;     // "Siguiente ejercicio", when there is one
  engine::EventList alEmpezar;
  engine::EventList alPausar;
  engine::EventList alContinuar;
  engine::EventList alTerminar;  // the time ran out
  engine::EventList alSalir;     // before another scene opens from the finish card

  // Starts the workout from its full time.
  void Empezar();
  // Pauses the timer and what pauses with it; nothing when paused already or not under way.
  void Pausar();
  // Resumes a paused workout; nothing when it runs.
  void Continuar();
  // Continues a paused workout, or starts one when none is under way.
  void Seguir();
  // Asks before starting again while a workout is under way; starts at once otherwise.
  void PedirReinicio();
  void ConfirmarReinicio();
  void CancelarReinicio();
  // Opens the routine scene of the next exercise of the chain, which becomes the current one.
  void SiguienteEjercicio();
  // Back to the main menu.
  void VolverAlMenu();
  static void Reflect(engine::TypeInfo<FlujoEntrenamiento>& t);

  // The exercise after `id` in the chain, or "" at its end and for the machines.
  static std::string NextExercise(const std::string& id);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void ShowFinish();

  bool underWay_ = false;  // started and not yet finished
};

}  // namespace app
