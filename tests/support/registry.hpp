#pragma once

// A registry holding the runtime's own components, for tests that run no app code.

#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"
#include "engine/web/web.hpp"
#include "engine/xr/xr.hpp"

namespace test_support {

inline void RegisterEngine(engine::Registry& registry) {
  engine::RegisterUiComponents(registry);
  engine::RegisterXrComponents(registry);
  engine::RegisterWebViewComponents(registry);
}

struct EngineRegistry : engine::Registry {
  EngineRegistry() { RegisterEngine(*this); }
};

}  // namespace test_support
