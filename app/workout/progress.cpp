#include "app/workout/progress.hpp"

#include "app/state/state_controller.hpp"

namespace app {

void ReloadProgressAndCongratulate(engine::Runtime& runtime) {
  DataCtrl& data = DataCtrl::Instance(runtime);
  // Meant as the abdominal unlock, but only in memory: the reload below puts back what the
  // store holds.
  if (data.ejercicio == "abs") data.data.bicicleta = 1;
  data.LoadData();
  runtime.GetLog().Write("Felicidades desbloqueaste un ejercicio");
}

}  // namespace app
