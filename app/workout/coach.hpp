#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/media.hpp"

namespace app {

// The coach's own driver: one boolean animation parameter per exercise, with a start method
// that sets it (and records that the exercise was started) and a rest method that clears it.
// It sits on the coach object, next to the coach's Animator.
class LogicaPersonaje : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;
  bool hacerabdominales = false;
  bool hacerabsbici = false;
  bool hacerplancha = false;
  bool hacerBrazoLat = false;
  bool hacerFondo = false;
  bool hacerLagartija = false;
  bool hacerburpee = false;
  bool hacersentadilla = false;
  bool hacerpierna = false;
  bool hacerpatada = false;
  bool hacersalto = false;
  bool hacersaltocruz = false;
  bool hacertrotar = false;
  bool hacerFlexionT = false;
  bool hacerFlexionP = false;
  bool hacerCaminar = false;

  // Each start method sets its flag, then its parameter on `anim`; each rest method clears
  // the parameter only, so the flag keeps saying the exercise was started.
  void HacerAbdominales();
  void DescansoAbdominales();
  void HacerAbsbici();
  void DescansoAbsbici();
  void HacerPlancha();
  void DescansoPlancha();
  void HacerLagartija();
  void DescansoLagartija();
  void HacerBrazoLat();
  void DescansoBrazoLat();
  void HacerFondo();
  void DescansoFondo();
  void HacerSentadilla();
  void DescansoSentadilla();
  void HacerPatada();
  void DescansoPatada();
  void HacerPierna();
  void DescansoPierna();
  void HacerSalto();
  void DescansoSalto();
  void Brupee();
  void DescansoBrupee();
  void HacerTrotar();
  void DescansoTrotar();
  void HacerSaltocruz();
  void DescansoSaltocruz();
  void HacerFlexionT();
  void DescansoFlexionT();
  void HacerFlexionP();
  void DescansoFlexionP();
  void HacerCaminar();
  void DescansoCaminar();
  static void Reflect(engine::TypeInfo<LogicaPersonaje>& t);

 protected:
  // Clears the flags and takes the Animator of its own object.
  void OnFirstFrame() override;

 private:
  void Start(bool& flag, std::string_view exercise);
  void Rest(std::string_view exercise);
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
