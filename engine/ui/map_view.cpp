/*
 * Turns finger drags and pinches into a camera pose. Each frame it pairs the fingers still down
 * with their stored positions by id: one paired finger shifts the point looked at, two change the
 * height. Apply then limits the height and writes the pose to the object.
 */
#include "engine/ui/map_view.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"

namespace engine {

namespace {

constexpr float kPi = 3.14159265f;

float Distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void MapView::Apply() {
  if (!std::isfinite(height) || minHeight > maxHeight) height = minHeight;
  height = std::clamp(height, minHeight, maxHeight);
  // At least 5 degrees, so that the division by the sine below stays finite.
  const float down = std::clamp(pitch, 5.0f, 90.0f) * kPi / 180;
  // Set back by height / tan(pitch): height 120 at 60 degrees puts the camera about 69 units
  // behind z.
  const Vec3 at{x, height, z - height * std::cos(down) / std::sin(down)};
  GetObject().SetPositionAndRotation(at, {std::sin(down / 2), 0, 0, std::cos(down / 2)});
}

void MapView::OnEnable() { Apply(); }

void MapView::OnFrame() {
  const auto& touches = GetRuntime().Shared<Touches>().touches;
  std::vector<std::pair<Vec3, Vec3>> moved;  // (before, now) of fingers seen last frame too
  std::map<int, Vec3> now;
  for (const auto& t : touches) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    const Vec3 p{t.x, t.y, 0};
    now[t.fingerId] = p;
    // A finger id can come back, so a touch that has just begun is not paired with an old
    // position.
    if (auto it = seen_.find(t.fingerId); it != seen_.end() && t.phase != TouchPhase::Began) {
      moved.push_back({it->second, p});
    }
  }
  seen_ = std::move(now);
  if (moved.empty()) return;
  const Screen& screen = GetRuntime().Shared<Screen>();
  // Ground units per screen pixel at the point looked at, through the object's own camera.
  const auto* camera = GetObject().GetComponent<Camera>();
  const float fov = (camera ? camera->fieldOfView : 60) * kPi / 180;
  // With height 120, a 60 degree view and 1920 pixels this is about 0.072 units per pixel.
  const float perPixel =
      2 * height * std::tan(fov / 2) / static_cast<float>(std::max(screen.height, 1));
  if (moved.size() == 1) {
    // Screen y grows upwards: dragging up shows the ground further away (+z).
    x -= (moved[0].second.x - moved[0].first.x) * perPixel;
    z -= (moved[0].second.y - moved[0].first.y) * perPixel;
  } else {
    const float before = Distance(moved[0].first, moved[1].first);
    const float after = Distance(moved[0].second, moved[1].second);
    // Spreading the fingers from 100 to 200 pixels halves the height; Apply limits the result.
    if (before > 1 && after > 1) height *= before / after;
  }
  Apply();
}

void MapView::Reflect(TypeInfo<MapView>& t) {
  t.Field("x", &MapView::x)
      .Field("z", &MapView::z)
      .Field("height", &MapView::height)
      .Field("minHeight", &MapView::minHeight)
      .Field("maxHeight", &MapView::maxHeight)
      .Field("pitch", &MapView::pitch);
}

}  // namespace engine
