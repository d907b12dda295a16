#include "app/components.hpp"

namespace app {

void RegisterMenuComponents(engine::Registry& registry) { (void)registry; }

}  // namespace app
