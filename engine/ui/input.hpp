#pragma once

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class Runtime;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;  // screen pixels
};

// The touches on the screen during the current frame, set by the front end between frames.
struct Touches {
  std::vector<Touch> touches;
  // Fingers lifted before any frame saw them begin: they end in the frame after.
  std::vector<Touch> endingAfter;

  int Count() const { return static_cast<int>(touches.size()); }
  // Touch number `index` (0 first); a default touch when there is none.
  Touch Get(int index) const {
    return index >= 0 && index < Count() ? touches[static_cast<std::size_t>(index)] : Touch{};
  }
  // Sets finger `finger` for the next frame, keeping its place in the order. A finger that
  // ends before a frame has seen it begin still begins in that frame and ends in the next.
  void Set(int finger, TouchPhase phase, float x, float y);
  // After a frame: began and moved go on as stationary (or end, if lifted meanwhile), ended and
  // canceled leave.
  void Advance();
};

// The screen size in pixels.
struct Screen {
  int width = 1080;
  int height = 1920;
};

// A camera at its object's pose; the current one is the first active camera of the scenes.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, in degrees

  // The camera that is rendering now: the first enabled camera on an active object (one
  // tagged "MainCamera" first), or nullptr.
  static Camera* Current(Runtime& runtime);
  // A viewport point (0..1 across the screen, z kept) in screen pixels.
  Vec3 ViewportToScreenPoint(Vec3 viewport) const;
  static void Reflect(TypeInfo<Camera>& t);
};

}  // namespace engine
