#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// The coach on an outdoor machine's AR screen: it has an animation parameter named after each
// machine id, which this sets while the machine's workout runs. For a home exercise, or before
// the coach is placed, it does nothing.
class EjercicioMaquina : public engine::Component {
 public:
  // The coach works the machine stored under "Ejercicio".
  void Empezar();
  // The coach rests.
  void Parar();
  static void Reflect(engine::TypeInfo<EjercicioMaquina>& t);

 private:
  void Set(bool working);
};

}  // namespace app
