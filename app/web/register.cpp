#include "app/components.hpp"

namespace app {

void RegisterWebComponents(engine::Registry& registry) { (void)registry; }

}  // namespace app
