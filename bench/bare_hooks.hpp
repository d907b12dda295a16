#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/object.hpp"

namespace bench {

// The least a frame hook can cost: an object with a virtual no-op, called through its base.
class BareHook {
 public:
  virtual ~BareHook() = default;
  virtual void OnFrame();
};

// `count` hooks, made out of sight of the caller so that the calls stay virtual.
std::vector<std::unique_ptr<BareHook>> MakeBareHooks(std::size_t count);

// A component whose frame hook does nothing, defined out of sight like BareHook's: what the
// runtime adds to a hook call is what a frame of these costs over the bare loop.
class IdleHook : public engine::Component {
 protected:
  void OnFrame() override;
};

}  // namespace bench
