#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// Loads the scene a button names, replacing the loaded scenes.
class SceneChanger : public engine::Component {
 public:
  // Asks for `sceneName`; an unknown name is the runtime's to report.
  void LoadScene(std::string sceneName);
  static void Reflect(engine::TypeInfo<SceneChanger>& t);
};

// The same as SceneChanger, under the name other scenes use.
class CambioEscena : public engine::Component {
 public:
  // Asks for `sceneName`; an unknown name is the runtime's to report.
  void LoadScene(std::string sceneName);
  static void Reflect(engine::TypeInfo<CambioEscena>& t);
};

// Keeps its object across scene changes. Every load of its scene adds one more kept copy.
class DontDestroy : public engine::Component {
 protected:
  void OnFirstFrame() override;
};

}  // namespace app
