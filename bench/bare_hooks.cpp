#include "bench/bare_hooks.hpp"

namespace bench {

// Defined in their own file: the callers cannot see that they do nothing.
void BareHook::OnFrame() {}
void IdleHook::OnFrame() {}

std::vector<std::unique_ptr<BareHook>> MakeBareHooks(std::size_t count) {
  std::vector<std::unique_ptr<BareHook>> hooks;
  hooks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) hooks.push_back(std::make_unique<BareHook>());
  return hooks;
}

}  // namespace bench
