#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/state/catalogue.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/media.hpp"

namespace app {

// The coach's own driver: one boolean animation parameter per home exercise, with a start
// method that sets it (and records that the exercise was started) and a rest method that clears
// it. The methods and flags are those the catalogue's rows name (HacerAbdominales /
// DescansoAbdominales, hacerabdominales, ...), registered in a loop over the rows. It sits on the
// coach object, next to the coach's Animator.
class LogicaPersonaje : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;
  // Whether each home exercise (in catalogue order) was started since the first frame.
  std::array<bool, catalogue::kHomeExercises.size()> started{};

  // Sets the exercise's flag, then its parameter on `anim`.
  void Start(std::size_t exercise);
  // Clears the exercise's parameter only, so the flag keeps saying it was started.
  void Rest(std::size_t exercise);
  static void Reflect(engine::TypeInfo<LogicaPersonaje>& t);

 protected:
  // Clears the flags and takes the Animator of its own object.
  void OnFirstFrame() override;
};

// Backs an exercise scene's start and stop buttons: each press re-reads "Ejercicio", finds the
// coach by its tag and has it perform or rest, and swaps which button shows.
class Ejercicios : public engine::Component {
 public:
  engine::Ref<engine::Object> botonEjecutarEje;
  engine::Ref<engine::Object> botonDetenerEje;
  std::string ejercicio;

  // Shows the stop button and starts the current exercise on the coach.
  void EjecutarEjercicios();
  // Shows the start button and lets the coach rest from the current exercise.
  void PararEjercicios();
  static void Reflect(engine::TypeInfo<Ejercicios>& t);

 protected:
  void OnFirstFrame() override;

 private:
  // Re-reads the stored exercise and has the active coach start or rest from it.
  void Perform(bool starting);

  std::string personaje = "PersonajeAnim";  // the coach's tag
  engine::Ref<LogicaPersonaje> logicaPersonaje;
};

}  // namespace app
