/*
 * Adds the AR components to the registry, each under a string equal to its class name, which is
 * how content refers to it.
 */
#include "app/ar/ar_placement.hpp"
#include "app/ar/camera_reset.hpp"
#include "app/ar/session_switch.hpp"
#include "app/ar/xr_restart.hpp"
#include "app/components.hpp"

namespace app {

void RegisterArComponents(engine::Registry& registry) {
  registry.Add<ARPlacement>("ARPlacement");
  registry.Add<borrar>("borrar");
  registry.Add<Desactivar_ARsession>("Desactivar_ARsession");
  registry.Add<camera_reset>("camera_reset");
}

}  // namespace app
