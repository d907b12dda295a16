#include "hosts/cli/options.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace cli {

namespace fs = std::filesystem;

namespace {

// Splits "--name=value" into its two halves; `value` stays empty without "=".
bool SplitLongOption(const std::string& arg, std::string& name, std::string& value,
                     bool& hasValue) {
  if (arg.rfind("--", 0) != 0) return false;
  auto eq = arg.find('=');
  hasValue = eq != std::string::npos;
  name = arg.substr(0, eq);
  value = hasValue ? arg.substr(eq + 1) : std::string();
  return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions result;
  Options& o = result.options;
  bool haveCommand = false;
  bool haveScript = false;
  bool serveOption = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name, value;
    bool hasValue = false;
    if (arg == "-h" || arg == "--help") {
      o.command = Command::Help;
      return result;
    }
    if (arg != "-" && SplitLongOption(arg, name, value, hasValue)) {
      if (name == "--fresh") {
        if (hasValue) {
          result.error = "--fresh takes no value";
          return result;
        }
        o.fresh = true;
        continue;
      }
      if (name == "--json" && !hasValue) {
        o.json = true;
        continue;
      }
      if (name == "--open" || name == "--verbose") {
        if (hasValue) {
          result.error = name + " takes no value";
          return result;
        }
        (name == "--open" ? o.open : o.verbose) = true;
        serveOption = true;
        continue;
      }
      if (name == "--port" || name == "--speed") {
        if (!hasValue) {
          if (i + 1 == args.size()) {
            result.error = name + " needs a value";
            return result;
          }
          value = args[++i];
        }
        serveOption = true;
        char* end = nullptr;
        errno = 0;
        if (name == "--port") {
          const long port = std::strtol(value.c_str(), &end, 10);
          if (value.empty() || *end != '\0' || errno != 0 || port < 0 || port > 65535) {
            result.error = "--port needs a port number from 0 to 65535";
            return result;
          }
          o.port = static_cast<int>(port);
        } else {
          const double speed = std::strtod(value.c_str(), &end);
          if (value.empty() || *end != '\0' || errno != 0 || !(speed >= 0.01 && speed <= 1000)) {
            result.error = "--speed needs a number from 0.01 to 1000";
            return result;
          }
          o.speed = speed;
        }
        continue;
      }
      if (name != "--content" && name != "--data" && name != "--shipped") {
        result.error = "unknown option " + name;
        return result;
      }
      if (!hasValue) {
        if (i + 1 == args.size()) {
          result.error = name + " needs a value";
          return result;
        }
        value = args[++i];
      }
      if (value.empty()) {
        result.error = name + " needs a non-empty value";
        return result;
      }
      if (name == "--content") {
        o.content = value;
      } else if (name == "--data") {
        o.data = value;
      } else {
        o.shipped = value;
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      result.error = "unknown option " + arg;
      return result;
    }
    if (!haveCommand) {
      haveCommand = true;
      if (arg == "serve") {
        o.command = Command::Serve;
      } else if (arg == "play") {
        o.command = Command::Play;
      } else if (arg == "run") {
        o.command = Command::Run;
      } else if (arg == "check") {
        o.command = Command::Check;
      } else if (arg == "describe") {
        o.command = Command::Describe;
      } else if (arg == "export") {
        o.command = Command::Export;
      } else if (arg == "import") {
        o.command = Command::Import;
      } else if (arg == "help") {
        o.command = Command::Help;
        return result;
      } else {
        result.error = "unknown command \"" + arg + "\"";
        return result;
      }
      continue;
    }
    if (o.command == Command::Run && !haveScript) {
      haveScript = true;
      o.script = arg;
      continue;
    }
    const bool progress = o.command == Command::Export || o.command == Command::Import;
    if (progress && o.progressFile.empty() && !arg.empty()) {
      o.progressFile = arg;
      continue;
    }
    result.error = "unexpected argument \"" + arg + "\"";
    return result;
  }
  if (o.command == Command::Run && !haveScript) {
    result.error = "run needs a script file (or - for standard input)";
  }
  if (o.json && o.command != Command::Describe) result.error = "--json goes with describe";
  if ((o.command == Command::Export || o.command == Command::Import) && o.progressFile.empty()) {
    result.error =
        std::string(o.command == Command::Export ? "export" : "import") + " needs a file name";
  }
  if (o.fresh && !o.data.empty()) result.error = "--fresh and --data cannot be used together";
  if (serveOption && o.command != Command::Serve && result.error.empty()) {
    result.error = "--port, --open, --speed and --verbose are options of serve";
  }
  return result;
}

std::string HelpText() {
  return R"(Usage: entrena [COMMAND] [OPTIONS]

Commands:
  serve           the app in your browser (the default): prints an address to open
    --port N        the port (default 8765; 0 or a port in use: a free one)
    --open          open the address in the desktop's browser
    --speed F       time runs F times faster (demonstrations, tests)
    --verbose       log lines on standard error too (they always go to entrena.log)
  play            an interactive session: script commands typed at a "> " prompt, time
                  running in real time, the screen shown after each command
  run SCRIPT      a deterministic session driven by a script file, or - for standard input
  check           validate app.json and every scene and template of the content: one line
                  per error on standard output (exit 1), or "content is valid" (exit 0)
  describe --json the component types content may name: their fields (name, kind, read-only)
                  and methods (argument kind), as JSON
  export FILE     write the progress (name, unlocked exercises, workout history) to FILE
  import FILE     check FILE whole, then replace the progress with it; a faulty file changes
                  nothing (exit 1, naming what is wrong)
  help            this text

Options (before or after the command):
  --content DIR   the content folder (default: the installed or source content/)
  --data DIR      the folder of the preference store and the app's writable files
                  (default: $XDG_DATA_HOME/entrena, else ~/.local/share/entrena)
  --shipped DIR   the shipped-assets folder or a web address (default: shipped/ of the content)
  --fresh         start on an empty store in a temporary data folder, removed at exit

Exit codes: 0 success; 1 a failed expectation (run) or errors found (check);
2 a script error, a content error or a bad command line; 3 the data folder is in use.
Script lines: one command each, # starts a comment, "quoted words" may hold blanks ("" is
an empty word; \" \\ \n \t inside quotes). Type "help" in play for the script commands.
)";
}

fs::path DefaultContentFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = self.parent_path().parent_path() / "share" / "entrena" / "content";
    if (fs::is_regular_file(installed / "app.json", ec)) return installed;
  }
  return fs::path(ENTRENA_SOURCE_CONTENT);
}

fs::path DefaultDataFolder() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return fs::path(xdg) / "entrena";
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home && home[0] != '\0') return fs::path(home) / ".local" / "share" / "entrena";
  return fs::path(".entrena");
}

}  // namespace cli
