/*
 * Turns the arguments after the program name into a filled Options or one error message, and works
 * out the default folders for content, data and the browser page. One static command table feeds
 * both the CLI11 subcommands and the help text, so a new entry appears in both. Parsing goes in
 * stages: CLI11 writes straight into the Options fields, its exceptions are reworded, leftover
 * words are reported, and then combinations of options are checked. The folder functions stand
 * apart from parsing and depend on the running executable's location or on the environment.
 */
#include "hosts/cli/options.hpp"

#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <system_error>

#include "engine/core/version.hpp"

namespace cli {

namespace fs = std::filesystem;

namespace {

// Commands without arguments of their own still need a function here, because ParseOptions calls
// the table's pointer without testing it for null.
void NoArguments(CLI::App&, Options&) {}

// CLI11 keeps a reference to o.script and fills it during the parse, so the Options passed in must
// outlive that parse.
void RunArguments(CLI::App& command, Options& o) {
  command.add_option("SCRIPT", o.script, "a script file, or - for standard input")->required();
}

// Shared by export and import. The message for a missing FILE therefore has to find out which of
// the two was given.
void ProgressArguments(CLI::App& command, Options& o) {
  command.add_option("FILE", o.progressFile, "the progress file")->required();
}

}  // namespace

// Built once, on the first call, and alive until exit, so callers may keep the reference and the
// name pointers.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> kCommands = {
      {"serve", "serve",
       "the app in your browser (the default): prints an address to open;\n"
       "--port N (default 8765; 0 or a port in use: a free one), --open (in\n"
       "the desktop's browser), --speed F (time F times faster)",
       NoArguments},
      {"play", "play",
       "an interactive session: script commands typed at a \"> \" prompt,\n"
       "time running in real time, the screen shown once it has settled\n"
       "after each command, the log in entrena.log",
       NoArguments},
      {"run", "run SCRIPT",
       "a deterministic session driven by a script file, or - for standard\n"
       "input; the log on standard output",
       RunArguments},
      {"check", "check",
       "validate app.json and every scene and template of the content: one\n"
       "line per error on standard output (exit 1), or \"content is valid\"",
       NoArguments},
      {"describe", "describe --json",
       "the component types content may name: their fields (name, kind,\n"
       "read-only) and methods (argument kind), as JSON",
       NoArguments},
      {"export", "export FILE",
       "write the progress (name, unlocked exercises, workout history) to FILE", ProgressArguments},
      {"import", "import FILE",
       "check FILE whole, then replace the progress with it; a faulty file\n"
       "changes nothing (exit 1, naming what is wrong); a part the file\n"
       "leaves out is kept as it is",
       ProgressArguments},
      {"undo-import", "undo-import",
       "put back the progress the last import replaced (kept beside the\n"
       "store); a second undo-import redoes the import",
       NoArguments},
      {"help", "help", "this text", NoArguments},
  };
  return kCommands;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions result;
  // The options and flags below are bound to fields of this very object, so it must stay in place
  // until the parse is over.
  Options& o = result.options;
  CLI::App app("entrena", "entrena");
  app.set_help_flag();  // answered below, with the program's own text
  bool help = false, version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_option("--content", o.content);
  app.add_option("--data", o.data);
  app.add_option("--shipped", o.shipped);
  app.add_flag("--fresh", o.fresh);
  app.add_flag("--verbose", o.verbose);
  app.add_flag("--json", o.json);
  // serve's, given anywhere on the line like the others
  CLI::Option* port = app.add_option("--port", o.port)->check(CLI::Range(0, 65535));
  CLI::Option* open = app.add_flag("--open", o.open);
  CLI::Option* speed = app.add_option("--speed", o.speed)->check(CLI::Range(0.01, 1000.0));
  // No command at all is accepted and leaves the default, serve, in Options.
  app.require_subcommand(0, 1);
  std::vector<std::pair<CLI::App*, const char*>> commands;
  for (const CommandEntry& entry : Commands()) {
    CLI::App* command = app.add_subcommand(entry.name);
    command->set_help_flag();
    command->fallthrough();  // the common options may come after the command too
    entry.arguments(*command, o);
    commands.emplace_back(command, entry.name);
  }
  // Words it does not know are left over rather than thrown, so that the message can say
  // what they were.
  app.allow_extras();
  for (auto& [command, name] : commands) command->allow_extras();
  // CLI11 reads the arguments back to front.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // Help wins over a failed parse: "run --help" lacks its SCRIPT but is still a request for the
    // help text.
    if (help) {
      o.command = "help";
      return result;
    }
    std::string what = e.what();
    // A message about the port without "required" means a value was given but refused, such as
    // 70000. A bare "--port" has "required" in its message, so it falls through to the general
    // "needs a value" branch.
    if (what.rfind("--port", 0) == 0 && what.find("required") == std::string::npos) {
      what = "--port needs a port number from 0 to 65535";
    } else if (what.rfind("--speed", 0) == 0 && what.find("required") == std::string::npos) {
      what = "--speed needs a number from 0.01 to 1000";
    } else if (const auto colon = what.find(':');
               what.rfind("--", 0) == 0 && colon != std::string::npos &&
               what.find("required", colon) != std::string::npos) {
      // The text before the first colon is the option's name, so a missing value for --data
      // becomes "--data needs a value".
      what = what.substr(0, colon) + " needs a value";
    } else if (e.get_name() == "RequiredError" && what.find("SCRIPT") != std::string::npos) {
      what = "run needs a script file (or - for standard input)";
    } else if (e.get_name() == "RequiredError" && what.find("FILE") != std::string::npos) {
      for (const auto& [command, name] : commands) {
        if (command->parsed()) what = std::string(name) + " needs a file name";
      }
    }
    result.error = what;
    return result;
  }
  const CLI::App* chosen = nullptr;
  for (const auto& [command, name] : commands) {
    if (command->parsed()) chosen = command;
  }
  std::vector<std::string> extra = app.remaining();
  if (chosen) {
    const auto more = chosen->remaining();
    // The command's own leftovers go ahead of the program's, since only the first word of the
    // combined list is reported.
    extra.insert(extra.begin(), more.begin(), more.end());
  }
  // With help asked for, stray words are ignored rather than refused.
  if (!extra.empty() && !help) {
    const std::string& word = extra.front();
    // A lone "-" counts as a word, not an option. For "--foo=1" only the part before the equals
    // sign is named: "unknown option --foo".
    if (word.size() > 1 && word[0] == '-') {
      result.error = "unknown option " + word.substr(0, word.find('='));
    } else if (!chosen) {
      result.error = "unknown command \"" + word + "\"";
    } else {
      result.error = "unexpected argument \"" + word + "\"";
    }
    return result;
  }
  for (const auto& [command, name] : commands) {
    if (command->parsed()) o.command = name;
  }
  if (help) o.command = "help";
  // Set after help, so when both flags are given and the parse succeeded, the version is printed.
  if (version) o.command = "version";
  // Neither of these needs the other options, so the checks below are skipped for them.
  if (o.command == "help" || o.command == "version") return result;
  for (const auto& [name, value] : {std::pair<const char*, std::string>{"--content", o.content},
                                    {"--data", o.data.string()},
                                    {"--shipped", o.shipped}}) {
    // The count tells an option given as "" from one left out; both leave the value empty, but
    // leaving it out means the default. From here on a later failed check replaces an earlier
    // message.
    if (app.count(name) && value.empty())
      result.error = std::string(name) + " needs a non-empty value";
  }
  if (o.json && o.command != "describe") result.error = "--json goes with describe";
  // Counting uses rather than comparing values also catches "play --speed 1", where the value
  // equals the default.
  if ((port->count() || open->count() || speed->count()) && o.command != "serve") {
    result.error = "--port, --open and --speed are options of serve";
  }
  if (o.fresh && !o.data.empty()) result.error = "--fresh and --data cannot be used together";
  return result;
}

std::string HelpText() {
  std::string out = "Usage: entrena [COMMAND] [OPTIONS]\n\nCommands:\n";
  for (const CommandEntry& entry : Commands()) {
    std::string usage = "  " + std::string(entry.usage);
    // A copy, because the indentation is inserted into it while the table stays unchanged.
    std::string help = entry.help;
    // Continuation lines of the help line up under its first.
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      // The search resumes just past this line break, and the inserted blanks hold none, so the
      // loop ends.
      help.insert(at + 1, 18, ' ');
    }
    // Help starts at column 18: "  serve" is 7 bytes and gets 11 blanks. A usage of 18 bytes or
    // more gets two blanks instead, which pushes its first help line to the right.
    out += usage + (usage.size() < 18 ? std::string(18 - usage.size(), ' ') : "  ") + help + "\n";
  }
  out += R"(
Options (before or after the command):
  --content DIR   the content folder (default: the installed share/entrena/content, else the
                  source tree's content/)
  --data DIR      the folder of the preference store, entrena.log and the app's writable files
                  (default: $XDG_DATA_HOME/entrena, else ~/.local/share/entrena)
  --shipped DIR   the shipped-assets folder or a web address (default: shipped/ of the content)
  --fresh         start on an empty store in a temporary data folder, removed at exit
  --verbose       serve, play: the log lines on standard error too (they always go to
                  entrena.log in the data folder)
  --version       print the version
  -h, --help      this text

Exit codes: 0 success; 1 a failed expectation (run) or errors found (check);
2 a script error, a content error or a bad command line; 3 the data folder is in use;
128 + N when ended by signal N (130 for Ctrl-C).
Script lines: one command each, # starts a comment, "quoted words" may hold blanks ("" is
an empty word; \" \\ \n \t inside quotes). Type "help" in play for the script commands.
)";
  return out;
}

// For a program at /opt/x/bin/entrena the installed page is /opt/x/share/entrena/web, chosen only
// if its index.html exists. The fallback is returned without such a test, and an unreadable
// executable link gives an empty path.
fs::path DefaultPageFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path installed = self.parent_path().parent_path() / "share" / "entrena" / "web";
  if (fs::is_regular_file(installed / "index.html", ec)) return installed;
  return self.parent_path() / "web";
}

std::string VersionText() { return "entrena " + std::string(engine::kVersion) + "\n"; }

// Returns places to try, without checking that they exist. If the executable's link cannot be
// read, the source tree is the sole candidate.
std::vector<fs::path> ContentCandidates() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {fs::path(ENTRENA_SOURCE_CONTENT)};
  candidates.push_back(self.parent_path().parent_path() / "share" / "entrena" / "content");
  // Only the program in its own build folder reads the source tree: a copy elsewhere must not
  // pick up a checkout that happens to be there.
  if (fs::equivalent(self.parent_path(), fs::path(ENTRENA_BUILD_DIR), ec)) {
    candidates.emplace_back(ENTRENA_SOURCE_CONTENT);
  }
  return candidates;
}

fs::path DefaultDataFolder() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return fs::path(xdg) / "entrena";
  }
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, and the user database is asked instead.
  if (!home || home[0] == '\0') {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home && home[0] != '\0') return fs::path(home) / ".local" / "share" / "entrena";
  // Last resort when no home folder is known: a path relative to the working folder.
  return fs::path(".entrena");
}

}  // namespace cli
