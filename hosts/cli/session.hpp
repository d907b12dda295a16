#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "hosts/cli/outcome.hpp"
#include "hosts/cli/screen.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/screen_model.hpp"

namespace cli {

using host::Clock;
using host::RequestStop;
using host::SteadyClock;
using host::StopRequested;

// The folders a session runs with.
struct SessionSetup {
  std::filesystem::path content;
  std::string shipped;  // a folder or a web address
  std::filesystem::path data;
};

// One run of the app driven by script commands. Every log line is printed to `out` as it is
// written.
class Session {
 public:
  // Builds the app on `setup.content` with the store in `setup.data`. Throws
  // engine::PrefsLocked when another process holds the data folder.
  Session(const SessionSetup& setup, std::ostream& out);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  engine::Runtime& GetRuntime() { return app_.GetRuntime(); }
  host::Driver& GetDriver() { return driver_; }
  // The seconds of frame time run so far.
  double Seconds() const { return driver_.Seconds(); }

  // Runs one script command given as words; the first scene is loaded first when needed.
  Outcome Execute(const Words& words);
  // Loads app.json's start scene unless a scene was loaded already.
  Outcome Start();
  // Runs a script to its end or its first failure; messages go to `err` as "NAME:LINE: ...".
  // Returns the exit code.
  int RunScript(std::istream& in, const std::string& name, std::ostream& err);
  // An interactive session (play.cpp): commands read from `in` at a "> " prompt until quit or
  // the end of the input, time following `clock`, the screen shown after each command. `live`
  // redraws the changing texts on one line while a wait runs (for a terminal). Returns the
  // exit code.
  int Play(std::istream& in, std::ostream& err, Clock& clock, bool live);

  // One script command: its name, how many arguments it takes, its usage, what it does (for
  // the help), and whether the first scene must be loaded before it runs.
  struct CommandInfo {
    const char* name;
    std::size_t minArgs, maxArgs;
    const char* usage;
    const char* help;
    Outcome (Session::*handler)(const Words&);
    bool needsScene;
  };
  // Every script command, in the order the help lists them.
  static const std::vector<CommandInfo>& Commands();

 private:
  Outcome Load(const std::string& scene);
  Outcome Refusal(const host::InputResult& result, const std::string& expected);
  void ShowScreen();
  ScreenView Layout() { return LayOutScreen(models_.Build()); }
  // Play's helpers (play.cpp).
  void RealTimeWait(double seconds, Clock& clock, bool live);
  Outcome PlayNumber(const Words& w, std::istream& in, bool& inputEnded);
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

  std::ostream& out_;
  host::AppInstance app_;
  host::Driver driver_;
  host::ScreenModelBuilder models_;
  double dt_ = 1.0 / 60.0;
  std::size_t logCursor_ = 0;  // the line after the one the last `expect log` matched
  ScreenView lastScreen_;
};

// The commands of play, as printed by its "help": made from the command table.
std::string ScriptHelp();

}  // namespace cli
