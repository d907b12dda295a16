/*
 * Fills one registry by passing it to each registration function in turn, the engine's UI, XR and
 * web view lists before the app's own.
 */
#include "app/components.hpp"

#include "engine/ui/ui.hpp"
#include "engine/web/web.hpp"
#include "engine/xr/xr.hpp"

namespace app {

void RegisterAppComponents(engine::Registry& registry) {
  engine::RegisterUiComponents(registry);
  engine::RegisterXrComponents(registry);
  engine::RegisterWebViewComponents(registry);
  RegisterStateComponents(registry);
  RegisterMenuComponents(registry);
  RegisterWorkoutComponents(registry);
  RegisterArComponents(registry);
  RegisterWebComponents(registry);
  RegisterMapComponents(registry);
}

}  // namespace app
