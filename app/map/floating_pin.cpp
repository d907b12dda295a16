/*
 * Moves the pin from two clocks: the turn adds up frame by frame from deltaTime, while the height
 * is computed afresh from fixedTime and so gathers no error.
 */
#include "app/map/floating_pin.hpp"

#include <cmath>

#include "engine/core/runtime.hpp"

namespace app {

namespace {
constexpr float kPi = 3.1415927f;
}  // namespace

void EventPointer::OnFrame() { FloatAndRotatePointer(); }

void EventPointer::FloatAndRotatePointer() {
  const engine::Time& time = GetRuntime().GetTime();
  engine::Object& pin = GetObject();
  pin.RotateAboutUp(rotationSpeed * time.deltaTime);
  // The phase is worked out in single precision and its sine in double, then narrowed.
  const float phase = time.fixedTime * kPi * frequency;
  const float wave = static_cast<float>(std::sin(static_cast<double>(phase)));
  engine::Vec3 position = pin.Position();
  // With the default amplitude 2 and frequency 0.5, the phase at 1 s is pi/2 and the height 17; it
  // stays between 13 and 17 and repeats every 4 s.
  position.y = 15 + amplitude * wave;
  pin.SetPosition(position);
}

void EventPointer::Reflect(engine::TypeInfo<EventPointer>& t) {
  t.Field("rotationSpeed", &EventPointer::rotationSpeed)
      .Field("amplitude", &EventPointer::amplitude)
      .Field("frequency", &EventPointer::frequency)
      .Method("FloatAndRotatePointer", &EventPointer::FloatAndRotatePointer);
}

}  // namespace app
