#pragma once

namespace engine {

// The clocks of the frame loop, advanced by Runtime::Tick.
struct Time {
  static constexpr float kFixedStep = 0.02f;

  float deltaTime = 0;  // duration of the last frame in seconds
  float time = 0;       // running time in seconds, the same for every component within a frame
  float fixedTime = 0;  // start of the latest fixed step; never passes `time`
  int frameCount = 0;   // frames run so far
};

}  // namespace engine
