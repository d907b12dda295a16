#include "app/state/scene_navigation.hpp"

#include "engine/core/runtime.hpp"

namespace app {

void SceneChanger::LoadScene(std::string sceneName) {
  GetRuntime().LoadScene(std::move(sceneName));
}

void SceneChanger::Reflect(engine::TypeInfo<SceneChanger>& t) {
  t.Method("LoadScene", &SceneChanger::LoadScene);
}

void CambioEscena::LoadScene(std::string sceneName) {
  GetRuntime().LoadScene(std::move(sceneName));
}

void CambioEscena::Reflect(engine::TypeInfo<CambioEscena>& t) {
  t.Method("LoadScene", &CambioEscena::LoadScene);
}

void DontDestroy::OnFirstFrame() { GetRuntime().Keep(GetObject()); }

}  // namespace app
