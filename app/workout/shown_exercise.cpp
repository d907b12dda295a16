/*
 * Copies the stored exercise id into the timer once, on the first frame; a later change in the
 * store is not followed.
 */
#include "app/workout/shown_exercise.hpp"

#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"

namespace app {

void EjercicioMostrado::OnFirstFrame() {
  temporizador->rutina = GetRuntime().GetPrefs().GetString(catalogue::keys::kEjercicio);
}

void EjercicioMostrado::Reflect(engine::TypeInfo<EjercicioMostrado>& t) {
  t.Field("temporizador", &EjercicioMostrado::temporizador);
}

}  // namespace app
