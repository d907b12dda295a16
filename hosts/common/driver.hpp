#pragma once

// Runs the app's frames on a clock and hands it a front end's inputs between frames: the one
// way every host moves the runtime.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"
#include "engine/xr/xr.hpp"

namespace host {

// A source of time for sessions that follow real time; tests hand in one they move themselves.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since some fixed point.
  virtual double Now() = 0;
  // Waits about `seconds`.
  virtual void Sleep(double seconds) = 0;
};

// std::chrono::steady_clock and a real sleep.
class SteadyClock final : public Clock {
 public:
  double Now() override;
  void Sleep(double seconds) override;
};

// Asks every running driver to stop at the next frame (safe from a signal handler); `signal`
// is the signal that asked, 0 for none.
void RequestStop(int signal = 0);
// Whether RequestStop was called.
bool StopRequested();
// The exit code of a program stopped by a request: 128 + the signal (130 without one).
int StoppedExitCode();

// Stable numbers for objects, for as long as each object lives: a screen model's node ids and
// what an input naming a node refers to. A number is never given to a second object.
class NodeIds {
 public:
  // The number of `object`, given on first sight.
  int IdOf(const engine::Object& object);
  // The live object numbered `id`, or nullptr.
  engine::Object* Find(int id) const;

 private:
  std::map<std::weak_ptr<const engine::Object>, int, std::owner_less<>> ids_;
  std::map<int, std::weak_ptr<const engine::Object>> objects_;
  int next_ = 1;
};

// The touch phase a word names (began, moved, stationary, ended, canceled), or nothing.
std::optional<engine::TouchPhase> TouchPhaseNamed(std::string_view word);

// A point on the screen, in pixels from the top left.
struct ScreenPoint {
  float x = 0, y = 0;
};

// A node an input names: its id in the screen model, or its object path.
using NodeRef = std::variant<int, std::string>;

// What an input came to: applied, or refused with what was found instead ("no object", "an
// inactive object", "an object without a Button", ...).
struct InputResult {
  bool applied = true;
  std::string found;  // for a refusal
  explicit operator bool() const { return applied; }
};

// The frames and inputs of one runtime. Scripts run frames of a fixed step; play and serve
// follow a clock and catch up a stall in frames of at most kMaxCatchUpFrame, so no time is lost.
class Driver {
 public:
  static constexpr double kMaxCatchUpFrame = 1.0 / 30.0;
  static constexpr double kMinCatchUpFrame = 0.001;  // shorter gaps wait for the next catch-up

  explicit Driver(engine::Runtime& runtime) : runtime_(runtime) {}

  engine::Runtime& GetRuntime() { return runtime_; }
  NodeIds& Ids() { return ids_; }
  // The seconds of frame time run so far.
  double Seconds() const { return seconds_; }

  // One frame of `dt` seconds; the touches of the frame then go on as stationary or end. Without
  // a clock, the fetches under way finish first (each within its own timeouts).
  void Frame(double dt);
  // `count` frames of `dt`, fewer when a stop is requested; returns how many ran.
  long Frames(long count, double dt);

  // From now on frame time follows `clock`: frame time 0 was `clock` at its current reading
  // minus the frame time run so far.
  void Follow(Clock& clock);
  // Runs the frames that bring frame time up to the clock (nothing without Follow).
  void CatchUp();
  // After frames run ahead of the clock (a script's `frames`), time goes on from there.
  void KeepAhead();
  // Whether a frame would do nothing but move the clocks on: nothing scheduled (no hook,
  // routine, clip, fetch or destruction waiting) and no finger down. A host that follows a
  // clock may then look less often, until an input.
  bool Idle();

  // The object a node names, or nullptr.
  engine::Object* Find(const NodeRef& node) const;

  // ---- inputs between frames; a scene load they ask for is applied when they return --------
  // Clicks the button on `object`.
  InputResult Press(engine::Object* object);
  // Types `text` into the input field on `object`, as if typed and the editing ended.
  InputResult Type(engine::Object* object, const std::string& text);
  // Finger `finger` for the next frame; without a position it stays where it was (0 0 when new).
  void Touch(int finger, engine::TouchPhase phase, std::optional<ScreenPoint> position = {});
  // A horizontal detected plane at `height` under the camera.
  void Plane(float height);
  // Removes every detected plane.
  void NoPlanes();
  // A device's AR session starts or ends; while it runs, its hit test (DeviceHit) answers the
  // ray from the centre of the screen and its planes (DevicePlanes) are the detected ones.
  void DeviceSession(bool running);
  void DeviceHit(std::optional<engine::Pose> hit);
  void DevicePlanes(const std::vector<engine::DetectedPlane>& planes);
  // Moves the current camera (the simulated tracking); false when there is no camera.
  bool CameraPose(engine::Vec3 position, engine::Quat rotation);
  // Writes the store between frames, as a component would.
  void SetPref(const std::string& key, int value);
  void SetPref(const std::string& key, const std::string& value);

 private:
  engine::Runtime& runtime_;
  NodeIds ids_;
  double seconds_ = 0;
  Clock* clock_ = nullptr;
  double clockStart_ = 0;  // the clock's reading at which frame time was 0
};

}  // namespace host
