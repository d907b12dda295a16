#pragma once

#include "app/workout/workout_timer.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// Tells a workout timer which exercise it times when one timer serves every exercise of a
// scene (the AR scenes, the stopwatch): on its first frame it gives the timer's `rutina` the id
// stored under "Ejercicio", the exercise whose title the scene shows, so that finishing unlocks
// the next one. An empty `temporizador` ends that step with the usual error.
class EjercicioMostrado : public engine::Component {
 public:
  engine::Ref<CtrTiempo> temporizador;

  static void Reflect(engine::TypeInfo<EjercicioMostrado>& t);

 protected:
  void OnFirstFrame() override;
};

}  // namespace app
