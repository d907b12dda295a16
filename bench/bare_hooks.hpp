#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace bench {

// The least a frame hook can cost: an object with a virtual no-op, called through its base.
class BareHook {
 public:
  virtual ~BareHook() = default;
  virtual void OnFrame();
};

// `count` hooks, made out of sight of the caller so that the calls stay virtual.
std::vector<std::unique_ptr<BareHook>> MakeBareHooks(std::size_t count);

}  // namespace bench
