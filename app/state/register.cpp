/*
 * Adds the controller, scene-loading and object-keeping components to the registry, each under a
 * text name equal to its class name.
 */
#include "app/components.hpp"
#include "app/state/scene_navigation.hpp"
#include "app/state/state_controller.hpp"

namespace app {

void RegisterStateComponents(engine::Registry& registry) {
  registry.Add<DataCtrl>("DataCtrl");
  registry.Add<SceneChanger>("SceneChanger");
  registry.Add<CambioEscena>("CambioEscena");
  registry.Add<DontDestroy>("DontDestroy");
}

}  // namespace app
