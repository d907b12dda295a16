/*
 * Keeps the shared switch in step with scene loads, each report overwriting the flag. Loads
 * reported before the first frame are not seen, and OnDestroy has to end the subscription because
 * its callback captures this component.
 */
#include "app/map/touch_gestures.hpp"

#include "engine/core/runtime.hpp"

namespace app {

void TouchGestureController::OnFirstFrame() {
  subscription_ = GetRuntime().sceneLoaded.Subscribe(
      this, "OnSceneLoaded",
      [this](engine::Scene& scene, engine::LoadMode mode) { OnSceneLoaded(scene, mode); });
}

void TouchGestureController::OnDestroy() { GetRuntime().sceneLoaded.Unsubscribe(subscription_); }

void TouchGestureController::OnSceneLoaded(engine::Scene& scene, engine::LoadMode) {
  GetRuntime().Shared<TouchGestureControllerShared>().touchGesturesEnabled =
      scene.Name() != "POIPlacement";
}

void TouchGestureController::Reflect(engine::TypeInfo<TouchGestureController>& t) {
  t.ClassField("touchGesturesEnabled", &TouchGestureControllerShared::touchGesturesEnabled);
}

}  // namespace app
