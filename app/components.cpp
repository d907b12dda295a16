#include "app/components.hpp"

namespace app {

void RegisterAppComponents(engine::Registry& registry) {
  RegisterStateComponents(registry);
  RegisterMenuComponents(registry);
  RegisterWorkoutComponents(registry);
  RegisterArComponents(registry);
  RegisterWebComponents(registry);
  RegisterMapComponents(registry);
}

}  // namespace app
