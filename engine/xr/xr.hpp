#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class Runtime;

// A plane the simulated AR tracking has detected.
struct DetectedPlane {
  int id = 0;
  Vec3 center;
  Quat rotation;            // identity: horizontal, facing up
  float halfExtent = 5.0f;  // half the side of the square plane, in metres
};

enum class XrLoaderStep { Deinitialise, Initialise };

struct Pose {
  Vec3 position;
  Quat rotation;
};

// The simulated AR world: detected planes and the XR loader's state.
struct XrWorld {
  std::vector<DetectedPlane> planes;  // from scripts and front ends; content planes are ARPlane
  int nextPlaneId = 1;
  // While a device's AR session runs, its own hit test answers the ray from the centre of the
  // screen: its current hit, or none.
  bool deviceSession = false;
  std::optional<Pose> deviceHit;
  bool initialised = true;
  int initialisations = 0;
  int deinitialisations = 0;
  std::vector<XrLoaderStep> loaderSteps;  // every call, in order
};

// Adds a horizontal plane at world height `height`, centred under the current camera (under
// the origin when there is none).
void AddPlaneUnderCamera(Runtime& runtime, float height);
// Removes every detected plane.
void RemoveAllPlanes(Runtime& runtime);
// Replaces the detected planes with those a device's tracking reports.
void SetDevicePlanes(Runtime& runtime, const std::vector<DetectedPlane>& planes);
// A device's AR session starts (true) or ends: either way the AR back end restarts, so the
// session that follows (the device's or the simulated one) tracks afresh.
void SetDeviceSession(Runtime& runtime, bool running);
// The device's hit under the centre of the screen now (none: nothing there); kept only while
// its session runs.
void SetDeviceHit(Runtime& runtime, std::optional<Pose> hit);
// How many de-initialise/initialise pairs the XR loader has gone through.
int XrRestarts(Runtime& runtime);

// Stops the AR back end: tracking stops and the planes it detected are forgotten (content
// planes stay, they are part of the room). Counted even when it was already stopped.
void DeinitializeXrLoader(Runtime& runtime);
// Brings the AR back end up again, ready for the next session. Counted even when it was up.
void InitializeXrLoader(Runtime& runtime);
// True while the loader is up and no AR session of the loaded scenes is switched off (a scene
// without any ARSession tracks all the same).
bool XrTracking(Runtime& runtime);

// Kinds of trackables a raycast may hit, as bits of a mask.
enum TrackableType : int {
  kTrackableNone = 0,
  kPlaneWithinPolygon = 1,
  kPlaneWithinBounds = 2,
  kPlaneWithinInfinity = 4,
  kPlaneEstimated = 8,
  kPlanes = 15,
  kFeaturePoint = 16,
  kTrackableAll = 31,
};

// A pose as a record of its position and rotation.
void ReflectRecord(RecordBuilder<Pose>& r);

struct ARRaycastHit {
  Pose pose;            // the hit point, with the plane's rotation
  float distance = 0;   // from the camera, along the ray
  int trackableId = 0;  // the plane's id
  TrackableType hitType = kTrackableNone;
};

// A plane of the simulated room placed in content: its object's pose, a square of
// `halfExtent` either way. It counts while it is enabled on an active object.
class ARPlane : public Component {
 public:
  float halfExtent = 5.0f;
  int trackableId = 0;  // given when created

  static void Reflect(TypeInfo<ARPlane>& t);

 protected:
  void OnCreate() override;
};

// The AR session of a scene; switching it off stops tracking.
class ARSession : public Component {};

// Casts rays from screen points through the current camera against the detected planes.
class ARRaycastManager : public Component {
 public:
  // Replaces `hits` with the planes of kinds in `mask` that the ray from screen point (x, y)
  // (pixels, y from the bottom of the screen) meets in front of the camera, nearest first;
  // true when there is at least one. No current camera, or no tracking: no hits.
  bool Raycast(float x, float y, std::vector<ARRaycastHit>& hits, int mask = kTrackableAll);

 private:
  // The tangent of half the field of view last cast with, for as long as that stays the same.
  float tanOf_ = -1;
  float tanHalf_ = 0;
};

// Registers the AR components.
void RegisterXrComponents(Registry& registry);

}  // namespace engine
