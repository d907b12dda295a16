/*
 * Turns a screen point into a ray from the current camera and returns the planes it meets, out of
 * those held in the runtime's shared XrWorld and the ARPlane components of the loaded scenes. The
 * loader functions switch tracking on and off in XrWorld, and a raycast finds nothing while it is
 * off. During a device session the centre of the screen is answered from the stored device hit
 * instead of the planes. Scene lookups are cached in a shared XrScan until the runtime's structure
 * version changes.
 */
#include "engine/xr/xr.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"

namespace engine {

namespace {

// Equals the inverse rotation only for a quaternion of unit length.
Quat Conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

// Where the ray meets `plane`, as a hit of the most specific kind in `mask`; false when it
// misses, runs parallel, meets it behind the camera or only kinds outside `mask` would do.
bool HitPlane(const DetectedPlane& plane, Vec3 origin, Vec3 direction, int mask,
              ARRaycastHit& hit) {
  const Vec3 normal = Rotate(plane.rotation, {0, 1, 0});
  const float facing = Dot(normal, direction);
  // Only the size of `facing` matters, not its sign, so a plane is also hit from its underside.
  if (std::fabs(facing) < 1e-6f) return false;
  // With the origin 1.5 above a floor and the ray straight down, this is -1.5 / -1 = 1.5. It is a
  // true length only because the caller passes a unit direction.
  const float distance = Dot(plane.center - origin, normal) / facing;
  // Written as a negated comparison so that a NaN distance is refused too.
  if (!(distance > 0) || !std::isfinite(distance)) return false;
  const Vec3 point = origin + direction * distance;
  // Undoing the plane's rotation lays the square along the local x and z axes, so two comparisons
  // settle whether the point is inside.
  const Vec3 local = Rotate(Conjugate(plane.rotation), point - plane.center);
  const bool inside =
      std::fabs(local.x) <= plane.halfExtent && std::fabs(local.z) <= plane.halfExtent;
  TrackableType kind = kTrackableNone;
  // Polygon and bounds share the same square here, so the order decides: inside, mask 31 gives
  // polygon and mask 4 gives infinity; outside, mask 3 gives no hit.
  if (inside && (mask & kPlaneWithinPolygon)) {
    kind = kPlaneWithinPolygon;
  } else if (inside && (mask & kPlaneWithinBounds)) {
    kind = kPlaneWithinBounds;
  } else if (mask & kPlaneWithinInfinity) {
    kind = kPlaneWithinInfinity;
  } else {
    return false;
  }
  hit = {{point, plane.rotation}, distance, plane.id, kind};
  return true;
}

}  // namespace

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

void SetDevicePlanes(Runtime& runtime, const std::vector<DetectedPlane>& planes) {
  XrWorld& world = runtime.Shared<XrWorld>();
  world.planes.clear();
  for (DetectedPlane plane : planes) {
    // The caller's ids are overwritten, so a plane reported again in a later call gets a new id.
    plane.id = world.nextPlaneId++;
    world.planes.push_back(plane);
  }
}

void SetDeviceSession(Runtime& runtime, bool running) {
  // Runs before the session flag changes; it also drops the planes of the session before and adds
  // one to the restart count.
  DeinitializeXrLoader(runtime);
  InitializeXrLoader(runtime);
  XrWorld& world = runtime.Shared<XrWorld>();
  world.deviceSession = running;
  world.deviceHit.reset();
}

void SetDeviceHit(Runtime& runtime, std::optional<Pose> hit) {
  XrWorld& world = runtime.Shared<XrWorld>();
  if (world.deviceSession) world.deviceHit = hit;
}

int XrRestarts(Runtime& runtime) {
  const XrWorld& world = runtime.Shared<XrWorld>();
  // The smaller count leaves out a half-finished pair: 3 stops and 2 starts make 2 restarts.
  return std::min(world.initialisations, world.deinitialisations);
}

void DeinitializeXrLoader(Runtime& runtime) {
  XrWorld& world = runtime.Shared<XrWorld>();
  ++world.deinitialisations;
  world.loaderSteps.push_back(XrLoaderStep::Deinitialise);
  world.initialised = false;
  // `nextPlaneId` is not reset, so later planes do not reuse the ids of forgotten ones.
  world.planes.clear();
}

void InitializeXrLoader(Runtime& runtime) {
  XrWorld& world = runtime.Shared<XrWorld>();
  ++world.initialisations;
  world.loaderSteps.push_back(XrLoaderStep::Initialise);
  world.initialised = true;
}

namespace {

// What the AR lookups last found in the scenes, good while their structure stays as it was.
struct XrScan {
  // The largest value stands for "never scanned", which makes the first lookup scan.
  std::uint64_t version = ~std::uint64_t{0};
  bool sessionsTrack = true;     // no session, or one of them enabled on an active object
  std::vector<ARPlane*> planes;  // enabled, on active objects, in load order
};

const XrScan& ScanScenes(Runtime& runtime) {
  XrScan& scan = runtime.Shared<XrScan>();
  if (scan.version == runtime.StructureVersion()) return scan;
  bool anySession = false;
  bool anyRunning = false;
  scan.planes.clear();
  runtime.ForEachObject([&](Object& o) {
    const bool active = o.ActiveInHierarchy();
    for (const auto& c : o.Components()) {
      if (auto* session = dynamic_cast<ARSession*>(c.get())) {
        anySession = true;
        if (session->IsActiveAndEnabled()) anyRunning = true;
      } else if (auto* plane = dynamic_cast<ARPlane*>(c.get());
                 plane && active && plane->Enabled()) {
        scan.planes.push_back(plane);
      }
    }
    return true;
  });
  // One running session is enough, even beside others that are switched off.
  scan.sessionsTrack = anyRunning || !anySession;
  scan.version = runtime.StructureVersion();
  return scan;
}

}  // namespace

bool XrTracking(Runtime& runtime) {
  return runtime.Shared<XrWorld>().initialised && ScanScenes(runtime).sessionsTrack;
}

void ReflectRecord(RecordBuilder<Pose>& r) {
  r.Field("position", &Pose::position).Field("rotation", &Pose::rotation);
}

void ARPlane::Reflect(TypeInfo<ARPlane>& t) { t.Field("halfExtent", &ARPlane::halfExtent); }

// Draws from the same counter as the detected planes, so a hit's id tells both sorts apart.
void ARPlane::OnCreate() { trackableId = GetRuntime().Shared<XrWorld>().nextPlaneId++; }

bool ARRaycastManager::Raycast(float x, float y, std::vector<ARRaycastHit>& hits, int mask) {
  // Cleared before the early returns, so a failed cast leaves no old hits behind.
  hits.clear();
  Runtime& runtime = GetRuntime();
  Camera* camera = Camera::Current(runtime);
  if (!camera || !XrTracking(runtime)) return false;

  const Screen& screen = runtime.Shared<Screen>();
  // At least 1, since both sizes are used as divisors below.
  const float width = static_cast<float>(std::max(screen.width, 1));
  const float height = static_cast<float>(std::max(screen.height, 1));
  if (camera->fieldOfView != tanOf_) {
    tanOf_ = camera->fieldOfView;
    // Dividing by 360 halves the angle and converts degrees to radians at once: 60 degrees gives
    // tan(30°), about 0.577.
    tanHalf_ = std::tan(camera->fieldOfView * 3.14159265358979f / 360.0f);
  }
  const XrWorld& world = runtime.Shared<XrWorld>();
  // Within one pixel of the centre the device alone answers; with no device hit the result is
  // empty and the planes are not tried.
  if (world.deviceSession && std::fabs(x - width / 2) <= 1 && std::fabs(y - height / 2) <= 1) {
    // The device's own hit test answers for the centre of the screen.
    const int kinds[] = {kPlaneWithinPolygon, kPlaneWithinBounds, kPlaneWithinInfinity,
                         kPlaneEstimated};
    for (const int kind : kinds) {
      if (world.deviceHit && (mask & kind)) {
        const Vec3 apart = world.deviceHit->position - camera->GetObject().Position();
        hits.push_back({*world.deviceHit, Length(apart), 0, static_cast<TrackableType>(kind)});
        break;
      }
    }
    return !hits.empty();
  }
  const float tanHalf = tanHalf_;
  // Maps pixels to -1..1 and widens x by the aspect ratio: on a 1000 by 500 screen with a 90
  // degree field, point (1000, 250) gives (2, 0, 1).
  const Vec3 view{(2 * x / width - 1) * tanHalf * width / height, (2 * y / height - 1) * tanHalf,
                  1};
  Vec3 direction = Rotate(camera->GetObject().Rotation(), view);
  direction = direction * (1 / Length(direction));
  const Vec3 origin = camera->GetObject().Position();

  // The planes the tracking detected, then those of the room in content, where they are now.
  for (const auto& plane : world.planes) {
    ARRaycastHit hit;
    if (HitPlane(plane, origin, direction, mask, hit)) hits.push_back(hit);
  }
  for (const ARPlane* plane : ScanScenes(runtime).planes) {
    const Object& o = plane->GetObject();
    const DetectedPlane placed{plane->trackableId, o.Position(), o.Rotation(), plane->halfExtent};
    ARRaycastHit hit;
    if (HitPlane(placed, origin, direction, mask, hit)) hits.push_back(hit);
  }
  if (hits.size() > 1) {
    // Stable, so at equal distances detected planes stay ahead of content planes.
    std::stable_sort(hits.begin(), hits.end(), [](const ARRaycastHit& a, const ARRaycastHit& b) {
      return a.distance < b.distance;
    });
  }
  return !hits.empty();
}

}  // namespace engine
