/*
 * Edits and reads the XrWorld record that the runtime shares: planes are appended or cleared
 * there, and restarts come from its two counters.
 */
#include "engine/xr.hpp"

#include <algorithm>

#include "engine/input.hpp"
#include "engine/runtime.hpp"

namespace engine {

void AddPlaneUnderCamera(Runtime& runtime, float height) {
  XrWorld& world = runtime.Shared<XrWorld>();
  Vec3 center{0, height, 0};
  if (Camera* camera = Camera::Current(runtime)) {
    const Vec3 at = camera->GetObject().Position();
    center = {at.x, height, at.z};
  }
  world.planes.push_back({world.nextPlaneId++, center, Quat{}, 5.0f});
}

void RemoveAllPlanes(Runtime& runtime) { runtime.Shared<XrWorld>().planes.clear(); }

int XrRestarts(Runtime& runtime) {
  const XrWorld& world = runtime.Shared<XrWorld>();
  // The smaller count is the number of complete pairs: 3 initialisations and 2 deinitialisations
  // give 2.
  return std::min(world.initialisations, world.deinitialisations);
}

}  // namespace engine
