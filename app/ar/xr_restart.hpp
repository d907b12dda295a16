#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"

namespace app {

// Survives scene changes and restarts the XR loader whenever the active scene is unloaded, so
// the next AR scene starts with fresh tracking. Each live instance restarts it on its own.
class borrar : public engine::Component {  // NOLINT: the class keeps the name content uses
 public:
  // De-initialises and then initialises the XR loader when `current` is the active scene.
  void OnSceneUnloaded(engine::Scene& current);
  static void Reflect(engine::TypeInfo<borrar>& t);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int subscription_ = 0;
};

}  // namespace app
