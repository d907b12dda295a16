#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {
class Runtime;
}

namespace app {

// A router's press: writes 1 under "EscenaCargada", reads "Ejercicio" into `rutina`, logs it
// and opens the scene that `route` gives for it; an id without a scene loads nothing.
void RouteToExerciseScene(engine::Runtime& rt, std::string& rutina,
                          std::optional<std::string_view> (*route)(std::string_view));

// The duration selection scene: stores the chosen duration and opens the stopwatch, or goes
// back to the routine scene of the current exercise.
class CtrlSelctTiempo : public engine::Component {
 public:
  float tiempo = 0;
  std::string rutina;

  // Stores `sceneName` (the duration in minutes, as text) under "TiempoDeEjecucion" unchanged
  // and opens "Cronometro".
  void tiempoDelCronometro(const std::string& sceneName);
  // Opens the routine scene of the exercise stored under "Ejercicio"; an unknown id stays.
  void LoadScene();
  static void Reflect(engine::TypeInfo<CtrlSelctTiempo>& t);
};

// A tutorial screen's way into the scene where the current exercise is performed.
class CtrlVideoTut : public engine::Component {
 public:
  std::string rutina;

  // Opens the exercise scene of the id stored under "Ejercicio"; an unknown id stays.
  void LoadScene();
  static void Reflect(engine::TypeInfo<CtrlVideoTut>& t);
};

}  // namespace app
