#pragma once

#include "engine/core/registry.hpp"

namespace app {

// Registers every component the content may name: the runtime's own, then the app's, with their
// fields and bindable methods.
void RegisterAppComponents(engine::Registry& registry);

// Each subsystem's own list, called from RegisterAppComponents.
void RegisterStateComponents(engine::Registry& registry);
void RegisterMenuComponents(engine::Registry& registry);
void RegisterWorkoutComponents(engine::Registry& registry);
void RegisterArComponents(engine::Registry& registry);
void RegisterWebComponents(engine::Registry& registry);
void RegisterMapComponents(engine::Registry& registry);

}  // namespace app
