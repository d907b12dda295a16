#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// Remembers its object's pose on the first frame and puts it back on request.
class camera_reset : public engine::Component {  // NOLINT: the name content uses
 public:
  engine::Vec3 initialPosition;
  engine::Quat initialRotation;

  // Puts the object back where it stood on its first frame: position, then rotation.
  void ResetCamera();
  static void Reflect(engine::TypeInfo<camera_reset>& t);

 protected:
  void OnFirstFrame() override;
};

}  // namespace app
