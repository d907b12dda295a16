#pragma once

#include <filesystem>
#include <functional>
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

// The folders a session runs with, and where its log lines go.
struct SessionSetup {
  std::filesystem::path content;
  std::string shipped;  // a folder or a web address
  std::filesystem::path data;
  // Every log line as it is written; empty prints them to the session's output (run).
  std::function<void(const std::string&)> logSink = {};
  // Whether the lines also go to the log file in the data folder (play).
  bool logFile = false;
};

// Where play reads the lines typed at its prompt.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // Shows `prompt` and reads one line; false at the end of the input or when a stop is asked.
  virtual bool ReadLine(const std::string& prompt, std::string& line) = 0;
};

// Lines from a stream, the prompt written to `out`.
class StreamReader final : public LineReader {
 public:
  StreamReader(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  bool ReadLine(const std::string& prompt, std::string& line) override;

 private:
  std::istream& in_;
  std::ostream& out_;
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
  int Play(LineReader& in, std::ostream& err, Clock& clock, bool live);
  // The same, reading from a stream.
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
  // The message in the session's language: English in scripts, Spanish in play.
  std::string Say(std::string english, std::string spanish) const {
    return spanish_ ? std::move(spanish) : std::move(english);
  }
  // "expected EXPECTED, got GOT", in the session's language.
  std::string Expected(const std::string& expected, const std::string& got) const;
  // A driver's refusal ("no object", ...) in the session's language.
  std::string Found(const std::string& found) const;
  void ShowScreen();
  ScreenView Layout() { return LayOutScreen(models_.Build()); }
  // Play's helpers (play.cpp).
  void RealTimeWait(double seconds, Clock& clock, bool live);
  Outcome PlayNumber(const Words& w, LineReader& in, bool& inputEnded);
  // After a command: the frames a new screen or section needs to set itself up.
  void Settle();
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
  bool spanish_ = false;  // play speaks Spanish, like the app
};

// The commands of play, as printed by its "help": made from the command table.
std::string ScriptHelp();

}  // namespace cli
