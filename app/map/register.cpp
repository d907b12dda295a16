#include "app/components.hpp"

namespace app {

void RegisterMapComponents(engine::Registry& registry) { (void)registry; }

}  // namespace app
