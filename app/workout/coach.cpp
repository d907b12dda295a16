/*
 * Turns presses of an exercise scene's start and stop buttons into the coach's animation. A press
 * swaps the buttons, then Perform maps the stored id to a catalogue row, finds the tagged coach
 * and calls Start or Rest on its driver, which sets or clears one Animator parameter. Both classes
 * identify an exercise by its position in kHomeExercises, so the flags, the registered methods and
 * the parameters follow that table's order.
 */
#include "app/workout/coach.hpp"

#include <string_view>

#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

void LogicaPersonaje::OnFirstFrame() {
  started.fill(false);
  anim = GetObject().GetComponent<engine::Animator>();
}

void LogicaPersonaje::Start(std::size_t exercise) {
  // at() throws on an index outside the table, so a bad index ends here before the animator is
  // touched.
  started.at(exercise) = true;
  anim->SetBool(std::string(cat::kHomeExercises.at(exercise).parameter), true);
}

void LogicaPersonaje::Rest(std::size_t exercise) {
  anim->SetBool(std::string(cat::kHomeExercises.at(exercise).parameter), false);
}

void LogicaPersonaje::Reflect(engine::TypeInfo<LogicaPersonaje>& t) {
  t.ReadOnlyField("anim", &LogicaPersonaje::anim);
  for (std::size_t i = 0; i < cat::kHomeExercises.size(); ++i) {
    // The index is captured by value, so each accessor keeps its own row after the loop ends.
    t.FieldAt(
        std::string(cat::kHomeExercises[i].coachFlag),
        [i](LogicaPersonaje& self) -> bool& { return self.started[i]; }, true);
  }
  for (std::size_t i = 0; i < cat::kHomeExercises.size(); ++i) {
    const cat::HomeExercise& row = cat::kHomeExercises[i];
    t.Method(std::string(row.startMethod), [i](LogicaPersonaje& self) {
       self.Start(i);
     }).Method(std::string(row.stopMethod), [i](LogicaPersonaje& self) { self.Rest(i); });
  }
}

void Ejercicios::OnFirstFrame() {
  ejercicio = GetRuntime().GetPrefs().GetString(cat::keys::kEjercicio);
  GetRuntime().GetLog().Write(ejercicio);
  botonDetenerEje->SetActive(false);
}

void Ejercicios::EjecutarEjercicios() {
  botonEjecutarEje->SetActive(false);
  botonDetenerEje->SetActive(true);
  Perform(true);
}

void Ejercicios::PararEjercicios() {
  botonEjecutarEje->SetActive(true);
  botonDetenerEje->SetActive(false);
  Perform(false);
}

void Ejercicios::Perform(bool starting) {
  ejercicio = GetRuntime().GetPrefs().GetString(cat::keys::kEjercicio);
  const cat::HomeExercise* row = cat::FindExercise(ejercicio);
  // The callers swap the buttons first, so an unknown id still changes which button shows but
  // leaves the coach alone.
  if (row == nullptr) return;
  // Looked up on every press: in an AR scene the coach appears only once it is placed.
  engine::Object* coach = GetRuntime().FindWithTag(personaje);
  logicaPersonaje = coach != nullptr ? coach->GetComponent<LogicaPersonaje>() : nullptr;
  LogicaPersonaje& driver = *logicaPersonaje;
  // The row points into the table, so subtracting its start gives the index: the third row yields
  // 2.
  const auto exercise = static_cast<std::size_t>(row - cat::kHomeExercises.data());
  if (starting) {
    driver.Start(exercise);
  } else {
    driver.Rest(exercise);
  }
}

void Ejercicios::Reflect(engine::TypeInfo<Ejercicios>& t) {
  t.Field("botonEjecutarEje", &Ejercicios::botonEjecutarEje)
      .Field("botonDetenerEje", &Ejercicios::botonDetenerEje)
      .ReadOnlyField("ejercicio", &Ejercicios::ejercicio)
      .ReadOnlyField("personaje", &Ejercicios::personaje)
      .ReadOnlyField("logicaPersonaje", &Ejercicios::logicaPersonaje)
      .Method("EjecutarEjercicios", &Ejercicios::EjecutarEjercicios)
      .Method("PararEjercicios", &Ejercicios::PararEjercicios);
}

}  // namespace app
