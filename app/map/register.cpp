/*
 * Adds the map components to the registry, each under a string equal to its class name.
 */
#include "app/components.hpp"
#include "app/map/floating_pin.hpp"
#include "app/map/map_reload.hpp"
#include "app/map/touch_gestures.hpp"

namespace app {

void RegisterMapComponents(engine::Registry& registry) {
  registry.Add<Reload>("Reload");
  registry.Add<TouchGestureController>("TouchGestureController");
  registry.Add<EventPointer>("EventPointer");
}

}  // namespace app
