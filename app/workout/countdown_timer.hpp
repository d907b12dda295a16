#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// "MM:SS" with minutes and seconds each cut from the exact fractional time ("{0:00}:{1:00}");
// below zero reads as 00:00.
std::string FormatCountdownTime(float seconds);

// The simpler workout timer: counts its scene's total down by the frame time, shows it, and
// once the time is up reloads the progress record and congratulates on every frame.
class CtrTiempoDos : public engine::Component {
 public:
  engine::Ref<engine::Text> timer;
  float timeValue = 0;  // remaining, seconds
  engine::Ref<engine::Text> timerText;
  engine::Ref<engine::Image> imagen;
  float time = 0;  // total, seconds
  std::string rutina;
  float escalaDeTiempoAlPausar = 0;
  bool estaPausado = false;

  // Reloads the progress record from the store and congratulates in the log.
  void Desbloqueo();
  // Opens the routine scene of the exercise stored under "Ejercicio"; an unknown id stays.
  void LoadScene();
  static void Reflect(engine::TypeInfo<CtrTiempoDos>& t);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
};

}  // namespace app
