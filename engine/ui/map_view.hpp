#pragma once

#include <map>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

// Flies its object (the map's camera) over a ground map: one finger dragging pans, two fingers
// pinching zoom, in proportion to what its Camera (on the same object) shows. The camera looks down
// at `pitch` degrees onto the point (x, 0, z) from `height` above the ground, kept within
// minHeight..maxHeight.
class MapView : public Component {
 public:
  float x = 0;
  float z = 0;
  float height = 120;
  float minHeight = 30;
  float maxHeight = 240;
  float pitch = 60;  // degrees below the horizon

  // Puts the object at the pose the fields describe.
  void Apply();
  static void Reflect(TypeInfo<MapView>& t);

 protected:
  void OnEnable() override;
  void OnFrame() override;

 private:
  std::map<int, Vec3> seen_;  // each finger's last position, by finger id
};

}  // namespace engine
