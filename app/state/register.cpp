#include "app/components.hpp"

namespace app {

void RegisterStateComponents(engine::Registry& registry) { (void)registry; }

}  // namespace app
