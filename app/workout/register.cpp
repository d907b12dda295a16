#include "app/components.hpp"

namespace app {

void RegisterWorkoutComponents(engine::Registry& registry) { (void)registry; }

}  // namespace app
