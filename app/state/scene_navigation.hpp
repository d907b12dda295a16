#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// Loads the scene a button names, replacing the loaded scenes. SceneChanger and CambioEscena
// are this one behaviour under the two names the scenes use.
class NamedSceneLoader : public engine::Component {
 public:
  // Asks for `sceneName`; an unknown name is the runtime's to report.
  void LoadScene(std::string sceneName);
  template <class T>
  static void Reflect(engine::TypeInfo<T>& t) {
    t.Method("LoadScene", &NamedSceneLoader::LoadScene);
  }
};

class SceneChanger : public NamedSceneLoader {};
class CambioEscena : public NamedSceneLoader {};

// Keeps its object across scene changes. Every load of its scene adds one more kept copy.
class DontDestroy : public engine::Component {
 protected:
  void OnFirstFrame() override;
};

}  // namespace app
