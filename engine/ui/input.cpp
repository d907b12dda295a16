/*
 * Tracks touches from frame to frame and finds the camera in use. Set records what the front end
 * reports, and Advance moves the list on after a frame, replaying through Set the lifts that had
 * to wait. The camera found is kept in the runtime's shared state and looked up again when the
 * structure version differs.
 */
#include "engine/ui/input.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/core/runtime.hpp"

namespace engine {

void Touches::Set(int finger, TouchPhase phase, float x, float y) {
  const bool lifted = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
  std::erase_if(endingAfter, [&](const Touch& t) { return t.fingerId == finger; });
  for (auto& t : touches) {
    if (t.fingerId == finger) {
      // If finger 3 begins and ends between two frames, it stays Began for the next one while its
      // Ended waits; Advance then makes it Stationary and Set turns it into Ended.
      if (t.phase == TouchPhase::Began && lifted) {
        endingAfter.push_back({finger, phase, x, y});
      } else {
        t.phase = phase;
        t.x = x;
        t.y = y;
      }
      return;
    }
  }
  touches.push_back({finger, phase, x, y});
}

void Touches::Advance() {
  std::erase_if(touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : touches) t.phase = TouchPhase::Stationary;
  // Taken out first, since Set erases from endingAfter. The phases must already be Stationary, or
  // Set would see Began and hold the lift back again.
  const std::vector<Touch> ending = std::exchange(endingAfter, {});
  for (const Touch& end : ending) Set(end.fingerId, end.phase, end.x, end.y);
}

namespace {

// The current camera as last found, good while the scenes' structure stays as it was.
struct CurrentCamera {
  std::uint64_t version = ~std::uint64_t{0};
  Camera* camera = nullptr;
};

Camera* FindCurrentCamera(Runtime& runtime) {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  runtime.ForEachObject([&](Object& o) {
    if (!o.ActiveInHierarchy()) return true;
    auto* camera = o.GetComponent<Camera>();
    if (camera && camera->Enabled()) {
      if (!first) first = camera;
      if (o.Tag() == "MainCamera") tagged = camera;
    }
    return tagged == nullptr;
  });
  return tagged ? tagged : first;
}

}  // namespace

Camera* Camera::Current(Runtime& runtime) {
  CurrentCamera& current = runtime.Shared<CurrentCamera>();
  if (current.version != runtime.StructureVersion()) {
    current.camera = FindCurrentCamera(runtime);
    current.version = runtime.StructureVersion();
  }
  return current.camera;
}

Vec3 Camera::ViewportToScreenPoint(Vec3 viewport) const {
  const Screen& screen = GetRuntime().Shared<Screen>();
  return {viewport.x * static_cast<float>(screen.width),
          viewport.y * static_cast<float>(screen.height), viewport.z};
}

void Camera::Reflect(TypeInfo<Camera>& t) { t.Field("fieldOfView", &Camera::fieldOfView); }

}  // namespace engine
