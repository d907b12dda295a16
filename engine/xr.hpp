#pragma once

#include <vector>

#include "engine/math.hpp"

namespace engine {

class Runtime;

// A plane the simulated AR tracking has detected.
struct DetectedPlane {
  int id = 0;
  Vec3 center;
  Quat rotation;            // identity: horizontal, facing up
  float halfExtent = 5.0f;  // half the side of the square plane, in metres
};

// The simulated AR world: detected planes and the XR loader's state.
struct XrWorld {
  std::vector<DetectedPlane> planes;
  int nextPlaneId = 1;
  bool initialised = true;
  int initialisations = 0;
  int deinitialisations = 0;
};

// Adds a horizontal plane at world height `height`, centred under the current camera (under
// the origin when there is none).
void AddPlaneUnderCamera(Runtime& runtime, float height);
// Removes every detected plane.
void RemoveAllPlanes(Runtime& runtime);
// How many de-initialise/initialise pairs the XR loader has gone through.
int XrRestarts(Runtime& runtime);

}  // namespace engine
