#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// A map pin that turns about its up axis and floats about world height 15.
class EventPointer : public engine::Component {
 public:
  float rotationSpeed = 50;  // degrees per second
  float amplitude = 2;       // world units above and below the base height
  float frequency = 0.5f;    // the phase is pi * frequency * seconds of the fixed-step clock

  // Turns by the frame's time and sets the height from the fixed-step clock.
  void FloatAndRotatePointer();
  static void Reflect(engine::TypeInfo<EventPointer>& t);

 protected:
  void OnFrame() override;
};

}  // namespace app
