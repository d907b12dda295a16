#include "bench/bare_hooks.hpp"

namespace bench {

// Defined in its own file: the caller cannot see that it does nothing.
void BareHook::OnFrame() {}

std::vector<std::unique_ptr<BareHook>> MakeBareHooks(std::size_t count) {
  std::vector<std::unique_ptr<BareHook>> hooks;
  hooks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) hooks.push_back(std::make_unique<BareHook>());
  return hooks;
}

}  // namespace bench
