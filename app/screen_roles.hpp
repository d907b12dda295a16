#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// What the screen is for, as the app's own components know it, for hosts to show: which texts
// are a workout's remaining time, whether a workout is counting down, whether the person's
// progress is on screen.
struct ScreenRoles {
  std::vector<const engine::Object*> timers;  // objects whose Text shows a workout's time
  bool workoutRunning = false;
  bool progressScreen = false;
};

// Adds to `roles` what the enabled components of `object` say; call it for every object active
// in the hierarchy. Objects without such components add nothing.
void NoteScreenRoles(const engine::Object& object, ScreenRoles& roles);
// Whether `object` has an enabled component that NoteScreenRoles reads: what such components
// add changes as they run, so a host that keeps roles between frames asks them again.
bool HasScreenRoles(const engine::Object& object);

}  // namespace app
