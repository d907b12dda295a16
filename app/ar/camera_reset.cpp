/*
 * Takes one snapshot of the object's position and rotation on the first frame, and each reset
 * writes that same snapshot back, so a reset counts on the first frame having run.
 */
#include "app/ar/camera_reset.hpp"

namespace app {

void camera_reset::OnFirstFrame() {
  initialPosition = GetObject().Position();
  initialRotation = GetObject().Rotation();
}

void camera_reset::ResetCamera() {
  GetObject().SetPosition(initialPosition);
  GetObject().SetRotation(initialRotation);
}

void camera_reset::Reflect(engine::TypeInfo<camera_reset>& t) {
  t.ReadOnlyField("initialPosition", &camera_reset::initialPosition)
      .ReadOnlyField("initialRotation", &camera_reset::initialRotation)
      .Method("ResetCamera", &camera_reset::ResetCamera);
}

}  // namespace app
