/*
 * Switches the coach's animation for the stored machine on or off; Empezar and Parar differ only
 * in the value they pass to Set.
 */
#include "app/workout/machine_coach.hpp"

#include <string>

#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/media.hpp"

namespace app {

namespace cat = catalogue;

void EjercicioMaquina::Empezar() { Set(true); }

void EjercicioMaquina::Parar() { Set(false); }

void EjercicioMaquina::Set(bool working) {
  engine::Runtime& rt = GetRuntime();
  // Read again on each call, so Parar clears the parameter of the id stored at that moment. The
  // same id serves as the parameter's name.
  const std::string id = rt.GetPrefs().GetString(cat::keys::kEjercicio);
  if (cat::FindMachine(id) == nullptr) return;
  engine::Object* coach = rt.FindWithTag("PersonajeAnim");
  if (coach == nullptr) return;
  if (auto* animator = coach->GetComponent<engine::Animator>()) animator->SetBool(id, working);
}

void EjercicioMaquina::Reflect(engine::TypeInfo<EjercicioMaquina>& t) {
  t.Method("Empezar", &EjercicioMaquina::Empezar).Method("Parar", &EjercicioMaquina::Parar);
}

}  // namespace app
