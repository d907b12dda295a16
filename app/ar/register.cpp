#include "app/components.hpp"

namespace app {

void RegisterArComponents(engine::Registry& registry) { (void)registry; }

}  // namespace app
