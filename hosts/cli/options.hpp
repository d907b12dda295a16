#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// Exit codes of the entrena program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;       // an expectation failed, or `check` found errors
inline constexpr int kExitScriptError = 2;  // a bad script, bad content, or a bad command line
inline constexpr int kExitStoreBusy = 3;    // another process holds the data folder

enum class Command { Serve, Play, Run, Check, Describe, Export, Import, Help };

// What the command line asked for; empty paths mean "use the default".
struct Options {
  Command command = Command::Serve;
  std::string script;                  // for run: a file, or "-" for standard input
  std::filesystem::path progressFile;  // for export and import
  std::filesystem::path content;
  std::filesystem::path data;
  std::string shipped;
  bool fresh = false;
  bool json = false;  // describe --json
  // serve only
  int port = -1;  // -1: the default port
  bool open = false;
  double speed = 1;
  bool verbose = false;  // serve: log lines on standard error too
};

// The result of reading the command line: the options, or why they could not be read.
struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was understood
};

// Reads the arguments after the program name; options may come before or after the command.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// The text printed by --help.
std::string HelpText();

// The content folder to use when none is given: an installed one next to the program when it
// exists, else the source tree's.
std::filesystem::path DefaultContentFolder();

// $XDG_DATA_HOME/entrena, else ~/.local/share/entrena; relative to the working folder when
// neither variable is usable.
std::filesystem::path DefaultDataFolder();

}  // namespace cli
