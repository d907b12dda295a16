/*
 * Adds the three AR component types to a registry by name.
 */
#include "engine/xr/xr.hpp"

namespace engine {

void RegisterXrComponents(Registry& registry) {
  registry.Add<ARRaycastManager>("ARRaycastManager");
  registry.Add<ARSession>("ARSession");
  registry.Add<ARPlane>("ARPlane");
}

}  // namespace engine
