/*
 * Stores the frame count from the scene-loaded callback; Waiting() holds until the runtime's count
 * differs, then clears it.
 */
#include "hosts/common/loaded_scene_wait.hpp"

namespace host {

LoadedSceneWait::LoadedSceneWait(engine::Runtime& runtime)
    : runtime_(runtime),
      subscription_(runtime.sceneLoaded.Subscribe(nullptr, "loaded scene wait",
                                                  [this](engine::Scene&, engine::LoadMode) {
                                                    loadedAt_ = runtime_.GetTime().frameCount;
                                                  })) {}

// The callback captures `this`, so the subscription must end before the object does.
LoadedSceneWait::~LoadedSceneWait() { runtime_.sceneLoaded.Unsubscribe(subscription_); }

bool LoadedSceneWait::Waiting() {
  if (loadedAt_ && runtime_.GetTime().frameCount == *loadedAt_) return true;
  loadedAt_.reset();
  return false;
}

}  // namespace host
