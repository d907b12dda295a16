/*
 * Passes scene loads and keep requests from components straight to the runtime, holding no state.
 */
#include "app/state/scene_navigation.hpp"

#include "engine/core/runtime.hpp"

namespace app {

void NamedSceneLoader::LoadScene(std::string sceneName) {
  GetRuntime().LoadScene(std::move(sceneName));
}

void DontDestroy::OnFirstFrame() { GetRuntime().Keep(GetObject()); }

}  // namespace app
