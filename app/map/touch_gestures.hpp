#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"

namespace app {

// The app-wide switch, one per runtime.
struct TouchGestureControllerShared {
  bool touchGesturesEnabled = true;  // false while the last reported load was "POIPlacement"
};

// Follows scene loads from its first frame until it is destroyed and sets the switch: off in
// "POIPlacement", on everywhere else. The switch keeps its value after the component is gone.
class TouchGestureController : public engine::Component {
 public:
  // Sets the switch from the loaded scene's name; the load mode does not matter.
  void OnSceneLoaded(engine::Scene& scene, engine::LoadMode mode);
  static void Reflect(engine::TypeInfo<TouchGestureController>& t);

 protected:
  void OnFirstFrame() override;
  void OnDestroy() override;

 private:
  int subscription_ = 0;
};

}  // namespace app
