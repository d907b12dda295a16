#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// Exit codes of the entrena program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;       // an expectation failed, or `check` found errors
inline constexpr int kExitScriptError = 2;  // a bad script, bad content, or a bad command line
inline constexpr int kExitStoreBusy = 3;    // another process holds the data folder

// What the command line asked for; empty paths mean "use the default".
struct Options {
  std::string command = "serve";       // a name of the command table; "help" and "version" too
  std::string script;                  // for run: a file, or "-" for standard input
  std::filesystem::path progressFile;  // for export and import
  std::vector<std::string> arguments;  // further arguments a command declares for itself
  std::filesystem::path content;
  std::filesystem::path data;
  std::string shipped;
  bool fresh = false;
  bool verbose = false;  // play and serve: log lines also to standard error
  // serve only
  int port = -1;  // -1: the default port
  bool open = false;
  double speed = 1;
  bool json = false;  // describe --json
};

// One command of the program: its name, its line in the help, and the arguments it takes
// beyond the common options (added to its CLI11 subcommand, stored in `Options`).
struct CommandEntry {
  const char* name;
  const char* usage;  // "run SCRIPT"
  const char* help;   // what it does, for --help
  void (*arguments)(CLI::App& command, Options& options);
};

// Every command, in the order the help lists them; the program's table of what they run
// (program.cpp) follows the same names.
const std::vector<CommandEntry>& Commands();

// The result of reading the command line: the options, or why they could not be read.
struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was understood
};

// Reads the arguments after the program name; options may come before or after the command.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// The text printed by --help.
std::string HelpText();

// "entrena VERSION".
std::string VersionText();

// The built browser page: installed beside the program (PREFIX/share/entrena/web), else in the
// build tree beside it.
std::filesystem::path DefaultPageFolder();

// Where the program looks for its content when none is given, in order: the installed
// share/entrena/content beside the program's bin/, then the source tree's content/.
std::vector<std::filesystem::path> ContentCandidates();

// $XDG_DATA_HOME/entrena, else ~/.local/share/entrena; relative to the working folder when
// neither variable is usable.
std::filesystem::path DefaultDataFolder();

}  // namespace cli
