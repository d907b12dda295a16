#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/scene_file.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"
#include "hosts/cli/screen.hpp"

namespace cli {

// The folders a session runs with.
struct SessionSetup {
  std::filesystem::path content;
  std::string shipped;  // a folder or a web address
  std::filesystem::path data;
};

// What one script command came to.
struct Outcome {
  enum class Kind {
    Ok,
    Failed,  // an expectation did not hold (exit 1 in a script)
    Error,   // the command or the content is wrong (exit 2 in a script)
  };
  Kind kind = Kind::Ok;
  std::string message;
};

// Wall-clock time for interactive sessions; tests hand in one that they move themselves.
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

// Asks running sessions to end at the next frame or command (safe from a signal handler).
void RequestStop();
// Whether RequestStop was called.
bool StopRequested();

// One run of the app: the registry, the content, the store and the runtime, driven by script
// commands. Every log line is printed to `out` as it is written.
class Session {
 public:
  // Builds the runtime on `setup.content` with the store in `setup.data`. Throws
  // engine::PrefsLocked when another process holds the data folder.
  Session(const SessionSetup& setup, std::ostream& out);
  // Destroys the runtime (which commits the store) before anything else goes.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  engine::Runtime& GetRuntime() { return *runtime_; }
  // The seconds of frame time run so far.
  double Seconds() const { return seconds_; }

  // Runs one script command given as words; the first scene is loaded first when needed.
  Outcome Execute(const std::vector<std::string>& words);
  // Loads app.json's start scene unless a scene was loaded already.
  Outcome Start();
  // Runs a script to its end or its first failure; messages go to `err` as "NAME:LINE: ...".
  // Returns the exit code.
  int RunScript(std::istream& in, const std::string& name, std::ostream& err);
  // An interactive session: commands read from `in` at a "> " prompt until quit or the end of
  // the input, time following `clock`, the screen shown after each command. `live` redraws
  // the changing texts on one line while a wait runs (for a terminal). Returns the exit code.
  int Play(std::istream& in, std::ostream& err, Clock& clock, bool live);

 private:
  using Words = std::vector<std::string>;
  using Handler = Outcome (Session::*)(const Words&);
  struct CommandInfo {
    const char* name;
    std::size_t minArgs, maxArgs;
    const char* usage;
    Handler handler;
    bool needsScene;
  };
  static const std::vector<CommandInfo>& Commands();

  void Frame(double dt);
  void Frames(long count);
  Outcome Load(const std::string& scene);
  Outcome PressObject(engine::Object* object, const std::string& path);
  void ShowScreen();
  void CatchUp(Clock& clock);
  void RealTimeWait(double seconds, Clock& clock, bool live);
  // Play's "toca": a touch at the centre of the screen, on a floor plane when there is none.
  Outcome TapScreenCentre();

  Outcome DoStart(const Words& w);
  Outcome DoDt(const Words& w);
  Outcome DoScreen(const Words& w);
  Outcome DoPref(const Words& w);
  Outcome DoFrames(const Words& w);
  Outcome DoWait(const Words& w);
  Outcome DoPress(const Words& w);
  Outcome DoType(const Words& w);
  Outcome DoCall(const Words& w);
  Outcome DoTouch(const Words& w);
  Outcome DoPlane(const Words& w);
  Outcome DoNoPlanes(const Words& w);
  Outcome DoExpect(const Words& w);
  Outcome DoShow(const Words& w);
  Outcome DoPrefs(const Words& w);

  Outcome ExpectLog(const std::string& text, bool prefix);
  Outcome ExpectField(const Words& w);

  std::ostream& out_;
  engine::Registry registry_;
  std::shared_ptr<engine::Content> content_;
  engine::Log storeLog_;  // the store's own lines, handed on to the runtime's log
  std::unique_ptr<engine::Runtime> runtime_;
  double dt_ = 1.0 / 60.0;
  double seconds_ = 0;
  bool started_ = false;
  std::size_t logCursor_ = 0;  // the line after the one the last `expect log` matched
  ScreenView lastScreen_;
  double wallStart_ = 0;  // play: the clock reading at which frame time was 0
};

// The commands of a script, one per line, as printed by play's "help".
std::string ScriptHelp();

}  // namespace cli
