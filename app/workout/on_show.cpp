#include "app/workout/on_show.hpp"

#include "engine/core/runtime.hpp"

namespace app {

void AlMostrar::OnFrame() {
  // Asleep until shown again (OnEnable wakes it), before the handlers run: they may hide and
  // show it again.
  SleepFrames();
  if (!pending_) return;
  pending_ = false;
  acciones.Invoke(GetRuntime());
}

void AlMostrar::Reflect(engine::TypeInfo<AlMostrar>& t) {
  t.Field("acciones", &AlMostrar::acciones);
}

}  // namespace app
