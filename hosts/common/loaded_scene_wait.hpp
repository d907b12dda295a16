#pragma once

// A scene that an input loads sets itself up in its first frame (the menu opens the section it
// restores, a screen fills in what it shows). A front end that shows the screen between frames
// (after inputs) waits for that frame: neither the screen nor the answers to the inputs go out
// before it, so the scene's unfilled state is never painted.

#include <optional>

#include "engine/core/runtime.hpp"

namespace host {

class LoadedSceneWait {
 public:
  // Follows the scenes `runtime` loads from now on.
  explicit LoadedSceneWait(engine::Runtime& runtime);
  ~LoadedSceneWait();
  LoadedSceneWait(const LoadedSceneWait&) = delete;
  LoadedSceneWait& operator=(const LoadedSceneWait&) = delete;

  // Whether a scene loaded and no frame has run since: what is shown waits for the next frame.
  bool Waiting();

 private:
  engine::Runtime& runtime_;
  int subscription_;
  std::optional<int> loadedAt_;  // the frame count when a scene last loaded, until a frame ran
};

}  // namespace host
