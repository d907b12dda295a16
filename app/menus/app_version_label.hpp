#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// The settings panel's line with the app's version, the same the program and the web view
// report.
class VersionApp : public engine::Component {
 public:
  engine::Ref<engine::Text> texto;

  static void Reflect(engine::TypeInfo<VersionApp>& t);

 protected:
  // Writes "Versión de la app: <version>" into `texto`.
  void OnFirstFrame() override;
};

}  // namespace app
