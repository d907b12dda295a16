#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// The map screen's reload button.
class Reload : public engine::Component {
 public:
  // Loads "ZoomableMap" afresh, replacing every loaded scene.
  void ResetTheGame();
  static void Reflect(engine::TypeInfo<Reload>& t);
};

}  // namespace app
