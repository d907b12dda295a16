/*
 * Moves a runtime forward in frames and applies inputs to it between them. Frame is the single
 * step: Frames repeats it with a fixed length, while CatchUp chooses lengths from a clock given to
 * Follow, comparing the clock with the frame time in seconds_. Inputs first find their target and
 * then make the change inside the runtime's Input call under a short label. NodeIds gives objects
 * numbers without keeping them alive, and a process-wide stop flag ends the frame loops early.
 */
#include "hosts/common/driver.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/ui/ui.hpp"
#include "engine/web/web.hpp"
#include "engine/xr/xr.hpp"

namespace host {

namespace {

// volatile sig_atomic_t is the kind of variable the language lets a signal handler write, so these
// two must stay plain flags, without locks or allocation around them.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t stopSignal = 0;

}  // namespace

double SteadyClock::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::optional<engine::TouchPhase> TouchPhaseNamed(std::string_view word) {
  static const std::pair<const char*, engine::TouchPhase> kPhases[] = {
      {"began", engine::TouchPhase::Began},
      {"moved", engine::TouchPhase::Moved},
      {"stationary", engine::TouchPhase::Stationary},
      {"ended", engine::TouchPhase::Ended},
      {"canceled", engine::TouchPhase::Canceled}};
  for (const auto& [name, phase] : kPhases) {
    if (word == name) return phase;
  }
  return std::nullopt;
}

void RequestStop(int signal) {
  // Stored before the flag, so that code which sees the stop also finds the signal that caused it.
  stopSignal = signal;
  stopRequested = 1;
}
bool StopRequested() { return stopRequested != 0; }
// SIGTERM, 15, gives 143; with no signal SIGINT, 2, stands in and gives 130.
int StoppedExitCode() { return 128 + (stopSignal != 0 ? stopSignal : SIGINT); }

// ---- node ids ------------------------------------------------------------------------------

int NodeIds::IdOf(const engine::Object& object) {
  // Weak, so numbering an object does not keep it alive. The map orders keys by owner, which still
  // works after the object has gone, and a new object at the same address has another owner and so
  // gets its own number.
  const std::weak_ptr<const engine::Object> key = object.weak_from_this();
  if (auto it = ids_.find(key); it != ids_.end()) return it->second;
  // Forget the objects that have gone now and then, so the maps do not grow for ever.
  if (ids_.size() >= 1024 && ids_.size() % 1024 == 0) {
    for (auto it = ids_.begin(); it != ids_.end();) {
      if (it->first.expired()) {
        // The reverse entry goes first, while the iterator that holds its id is still valid.
        objects_.erase(it->second);
        it = ids_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Ids only go up, so one freed by the clean-up above is not handed out again.
  const int id = next_++;
  ids_.emplace(key, id);
  objects_.emplace(id, key);
  return id;
}

engine::Object* NodeIds::Find(int id) const {
  auto it = objects_.find(id);
  if (it == objects_.end()) return nullptr;
  auto object = it->second.lock();
  if (!object || object->IsDestroyed()) return nullptr;
  // The lock ends on return and the pointer owns nothing: use it at once, do not store it.
  return const_cast<engine::Object*>(object.get());
}

// ---- frames --------------------------------------------------------------------------------

void Driver::Frame(double dt) {
  // Frames of a fixed step do not depend on the machine's speed: what a fetch brings is there
  // before the next frame, as on a machine infinitely fast.
  if (!clock_) engine::FinishFetches(runtime_);
  runtime_.Tick(static_cast<float>(dt));
  // After the tick, so the frame sees each touch in the phase it was set with before that phase
  // moves on.
  runtime_.Shared<engine::Touches>().Advance();
  seconds_ += dt;
}

long Driver::Frames(long count, double dt) {
  long ran = 0;
  // The stop is looked at before each frame, so a request made earlier runs none and the count
  // returned is 0.
  for (; ran < count && !StopRequested(); ++ran) Frame(dt);
  return ran;
}

void Driver::Follow(Clock& clock) {
  clock_ = &clock;
  // With the clock at 100 and 2 seconds already run, the start is 98, so following begins with
  // nothing to catch up.
  clockStart_ = clock.Now() - seconds_;
}

void Driver::CatchUp() {
  if (!clock_) return;
  // Read once, so time spent running the frames is left for the next call. A gap of 0.08 s runs as
  // two frames of 1/30 s and one of about 0.0133 s.
  const double target = clock_->Now() - clockStart_;
  // Never lose time: a long gap becomes several frames, each at most kMaxCatchUpFrame long.
  while (target - seconds_ >= kMinCatchUpFrame && !StopRequested()) {
    Frame(std::min(target - seconds_, kMaxCatchUpFrame));
  }
}

void Driver::KeepAhead() {
  // With the clock at 100, a start of 98 and 5 seconds run, the start moves to 95 and the gap
  // becomes 0. With only 1 second run, 99 is later than 98 and the start stays, so time still owed
  // is kept.
  if (clock_) clockStart_ = std::min(clockStart_, clock_->Now() - seconds_);
}

bool Driver::Idle() {
  return !runtime_.FramesHaveWork() && runtime_.Shared<engine::Touches>().touches.empty();
}

engine::Object* Driver::Find(const NodeRef& node) const {
  if (const int* id = std::get_if<int>(&node)) return ids_.Find(*id);
  return runtime_.FindPath(std::get<std::string>(node));
}

// ---- inputs --------------------------------------------------------------------------------

namespace {

InputResult Refused(std::string found) { return {false, std::move(found)}; }

// The enabled component T on an active `object`, or the refusal that says what was there.
template <class T>
T* Usable(engine::Object* object, const char* withoutOne, const char* disabled,
          InputResult& result) {
  // The order decides which refusal is given: a disabled component on an inactive object is
  // reported as the inactive object.
  if (!object) {
    result = Refused("no object");
  } else if (!object->ActiveInHierarchy()) {
    result = Refused("an inactive object");
  } else if (auto* component = object->GetComponent<T>(); !component) {
    result = Refused(withoutOne);
  } else if (!component->Enabled()) {
    result = Refused(disabled);
  } else {
    return component;
  }
  return nullptr;
}

}  // namespace

InputResult Driver::Press(engine::Object* object) {
  InputResult result;
  auto* button =
      Usable<engine::Button>(object, "an object without a Button", "a disabled Button", result);
  if (button) runtime_.Input("press", [button] { button->Click(); });
  return result;
}

InputResult Driver::Type(engine::Object* object, const std::string& text) {
  InputResult result;
  auto* field = Usable<engine::InputField>(object, "an object without an InputField",
                                           "a disabled InputField", result);
  // `text` is captured by reference, so the function must not be kept beyond this call.
  if (field) runtime_.Input("type", [field, &text] { field->Type(text); });
  return result;
}

void Driver::Touch(int finger, engine::TouchPhase phase, std::optional<ScreenPoint> position) {
  auto& touches = runtime_.Shared<engine::Touches>();
  ScreenPoint at;
  if (position) {
    at = *position;
  } else {
    // Without a position the finger's recorded place is looked up; a finger not in the list keeps
    // the 0, 0 that `at` starts with.
    for (const auto& t : touches.touches) {
      if (t.fingerId == finger) at = {t.x, t.y};
    }
  }
  runtime_.Input("touch", [&] { touches.Set(finger, phase, at.x, at.y); });
}

void Driver::Plane(float height) { engine::AddPlaneUnderCamera(runtime_, height); }

void Driver::NoPlanes() { engine::RemoveAllPlanes(runtime_); }

void Driver::DeviceSession(bool running) {
  runtime_.Input("xr", [&] { engine::SetDeviceSession(runtime_, running); });
}

void Driver::DeviceHit(std::optional<engine::Pose> hit) {
  runtime_.Input("hit", [&] { engine::SetDeviceHit(runtime_, hit); });
}

void Driver::DevicePlanes(const std::vector<engine::DetectedPlane>& planes) {
  runtime_.Input("planes", [&] { engine::SetDevicePlanes(runtime_, planes); });
}

bool Driver::CameraPose(engine::Vec3 position, engine::Quat rotation) {
  engine::Camera* camera = engine::Camera::Current(runtime_);
  // Checked before Input, so without a camera no input reaches the runtime at all.
  if (!camera) return false;
  engine::Object& object = camera->GetObject();
  runtime_.Input("camera", [&] { object.SetPositionAndRotation(position, rotation); });
  return true;
}

void Driver::SetPref(const std::string& key, int value) {
  runtime_.Input("pref", [&] { runtime_.GetPrefs().SetInt(key, value); });
}

void Driver::SetPref(const std::string& key, const std::string& value) {
  runtime_.Input("pref", [&] { runtime_.GetPrefs().SetString(key, value); });
}

}  // namespace host
