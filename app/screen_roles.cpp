/*
 * Reads the timer and progress components of one object and adds what they say to roles gathered
 * across many objects. Flags are only ever raised here, so one running timer is enough whatever
 * the order of objects.
 */
#include "app/screen_roles.hpp"

#include "app/menus/progress_screen.hpp"
#include "app/workout/countdown_timer.hpp"
#include "app/workout/workout_timer.hpp"

namespace app {

namespace {

template <class T>
const T* Enabled(const engine::Object& object) {
  const T* component = object.GetComponent<T>();
  // A missing component and a disabled one both give nullptr.
  return component && component->Enabled() ? component : nullptr;
}

void NoteTimer(const engine::Ref<engine::Text>& text, ScreenRoles& roles) {
  // An unset text reference adds no entry.
  if (const engine::Text* t = text.TryGet()) roles.timers.push_back(&t->GetObject());
}

}  // namespace

void NoteScreenRoles(const engine::Object& object, ScreenRoles& roles) {
  if (const auto* timer = Enabled<CtrTiempo>(object)) {
    NoteTimer(timer->myText, roles);
    // Paused, stopped at a scale of 0 or finished, the clock stands still.
    if (!timer->estaPausado && timer->escalaDeTiempo != 0 && timer->tiempoAMostrarEnSegundos >= 0) {
      roles.workoutRunning = true;
    }
  }
  if (const auto* timer = Enabled<CtrTiempoDos>(object)) {
    NoteTimer(timer->timerText, roles);
    if (timer->timeValue > 0) roles.workoutRunning = true;
  }
  if (Enabled<CtrProgreso>(object)) roles.progressScreen = true;
}

bool HasScreenRoles(const engine::Object& object) {
  // Must test the same component types as NoteScreenRoles, or a host keeping roles would miss
  // changes.
  return Enabled<CtrTiempo>(object) || Enabled<CtrTiempoDos>(object) ||
         Enabled<CtrProgreso>(object);
}

}  // namespace app
