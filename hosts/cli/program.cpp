#include "hosts/cli/program.hpp"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "engine/store/sqlite_prefs.hpp"
#include "hosts/cli/describe.hpp"
#include "hosts/cli/line_editor.hpp"
#include "hosts/cli/options.hpp"
#include "hosts/cli/progress_commands.hpp"
#include "hosts/cli/session.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/web/serve.hpp"

namespace cli {

namespace fs = std::filesystem;

namespace {

// A new empty folder under the system's temporary folder, removed with everything in it when
// this goes.
class FreshFolder {
 public:
  explicit FreshFolder(fs::path path) : path_(std::move(path)) {}
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;
  ~FreshFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

  // Makes one; nullptr with `why` set when the system will not.
  static std::unique_ptr<FreshFolder> Make(std::string& why) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "entrena-fresh-XXXXXX").string();
    const std::string wanted = pattern;
    if (!mkdtemp(pattern.data())) {
      why = wanted + ": " + std::strerror(errno);
      return nullptr;
    }
    return std::make_unique<FreshFolder>(pattern);
  }

 private:
  fs::path path_;
};

void OnStopSignal(int signal) { RequestStop(signal); }

// What a command runs with: the parsed options, the terminal, and the content folder in use.
struct Context {
  const Options& options;
  Terminal& t;
  fs::path content;
};

int Check(Context& c) {
  host::AppSetup setup;
  setup.content = c.content;
  setup.prefs = std::make_unique<engine::MemoryPrefs>();
  host::AppInstance app(std::move(setup));
  engine::Content& checked = *app.GetContent();
  const auto errors = checked.CheckAll();
  for (const auto& e : errors) c.t.out << e << "\n";
  c.t.out << std::flush;
  if (!errors.empty()) {
    c.t.err << "entrena: " << errors.size() << (errors.size() == 1 ? " error" : " errors") << " in "
            << c.content.string() << std::endl;
    return kExitFailed;
  }
  c.t.out << "content is valid (" << checked.SceneNames().size() << " scenes)" << std::endl;
  return kExitOk;
}

// Runs `body` on the data folder the options name (a fresh one removed afterwards).
int WithDataFolder(Context& c, const std::function<int(const fs::path&)>& body) {
  const Options& o = c.options;
  if (!o.fresh) {
    std::error_code ec;
    return body(fs::absolute(o.data.empty() ? DefaultDataFolder() : o.data, ec));
  }
  std::string why;
  std::unique_ptr<FreshFolder> fresh = FreshFolder::Make(why);
  if (!fresh) {
    c.t.err << "entrena: could not make a temporary data folder (" << why << ")" << std::endl;
    return kExitScriptError;
  }
  return body(fresh->Path());
}

// Says why the program could not go on, from inside a catch block, and gives its exit code:
// another process holding the data folder, or anything else that went wrong on the way.
int ReportFailure(Context& c) {
  try {
    throw;
  } catch (const engine::PrefsLocked& e) {
    c.t.err << "entrena: " << e.what() << std::endl;
    return kExitStoreBusy;
  } catch (const std::exception& e) {
    c.t.err << "entrena: " << e.what() << std::endl;
    return kExitScriptError;
  }
}

// Runs `body` on a session in the data folder the options name, turning what can go wrong on
// the way into messages and exit codes. `logToFile` sends the log to entrena.log in the data
// folder (and, with --verbose, to standard error).
int WithSession(Context& c, bool logToFile, const std::function<int(Session&)>& body) {
  const Options& o = c.options;
  return WithDataFolder(c, [&](const fs::path& data) {
    try {
      SessionSetup setup{c.content,
                         o.shipped.empty() ? (c.content / "shipped").string() : o.shipped, data};
      if (logToFile) {
        setup.logFile = true;
        // The lines are the file's; with --verbose they are shown as well.
        std::ostream& err = c.t.err;
        setup.logSink = [&err, verbose = o.verbose](const std::string& line) {
          if (verbose) err << line << std::endl;
        };
      }
      Session session(setup, c.t.out);
      return body(session);
    } catch (...) {
      // The session, and with it the store, has been closed on the way out.
      return ReportFailure(c);
    }
  });
}

int Export(Context& c) {
  return WithDataFolder(
      c, [&](const fs::path& data) { return ExportProgress(data, c.options.progressFile, c.t); });
}

int Import(Context& c) {
  return WithDataFolder(
      c, [&](const fs::path& data) { return ImportProgress(data, c.options.progressFile, c.t); });
}

int UndoImportCommand(Context& c) {
  return WithDataFolder(c, [&](const fs::path& data) { return UndoImport(data, c.t); });
}

int Serve(Context& c) {
  const Options& o = c.options;
  return WithDataFolder(c, [&](const fs::path& data) {
    try {
      web::ServeOptions serve;
      serve.content = c.content;
      serve.shipped = o.shipped;
      serve.data = data;
      serve.page = DefaultPageFolder();
      serve.port = o.port < 0 ? web::kDefaultPort : o.port;
      serve.open = o.open;
      serve.speed = o.speed;
      serve.verbose = o.verbose;
      return web::Serve(serve, c.t.out, c.t.err);
    } catch (...) {
      return ReportFailure(c);
    }
  });
}

int Run(Context& c) {
  const std::string& name = c.options.script;
  std::ifstream file;
  std::istream* script = &c.t.in;
  if (name != "-") {
    std::error_code ec;
    file.open(name);
    if (!file || fs::is_directory(name, ec)) {
      c.t.err << name << ": the script cannot be read ("
              << (file ? "it is a folder" : std::strerror(errno)) << ")" << std::endl;
      return kExitScriptError;
    }
    script = &file;
  }
  return WithSession(c, false, [&](Session& session) {
    return session.RunScript(*script, name == "-" ? "stdin" : name, c.t.err);
  });
}

int Play(Context& c) {
  return WithSession(c, true, [&](Session& session) {
    SteadyClock clock;
    if (c.t.interactive && isatty(STDIN_FILENO) == 1 && &c.t.in == &std::cin) {
      LineEditor editor;
      return session.Play(editor, c.t.err, clock, true);
    }
    return session.Play(c.t.in, c.t.err, clock, c.t.interactive);
  });
}

// What each command of the table in options.cpp runs.
using CommandRun = int (*)(Context&);
const std::map<std::string, CommandRun>& Runs() {
  static const std::map<std::string, CommandRun> kRuns = {
      {"serve", Serve},
      {"play", Play},
      {"run", Run},
      {"check", Check},
      {"export", Export},
      {"import", Import},
      {"undo-import", UndoImportCommand},
  };
  return kRuns;
}

// The content folder the options name, else the first default that exists; why not in `why`.
std::optional<fs::path> FindContent(const Options& o, std::string& why) {
  std::error_code ec;
  if (!o.content.empty()) {
    if (fs::is_directory(o.content, ec)) return fs::absolute(o.content, ec);
    why = "there is no content folder at " + o.content.string();
    return std::nullopt;
  }
  const auto candidates = ContentCandidates();
  for (const auto& candidate : candidates) {
    if (fs::is_regular_file(candidate / "app.json", ec)) return candidate;
  }
  why = "found no content: looked for app.json in";
  for (const auto& candidate : candidates) why += " " + candidate.string();
  why += " (give the folder with --content DIR)";
  return std::nullopt;
}

}  // namespace

void PrepareProcess() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;  // no SA_RESTART: a prompt blocked in a read returns and play ends
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGHUP, &stop, nullptr);
}

int RunProgram(const std::vector<std::string>& args, Terminal t) {
  const ParsedOptions parsed = ParseOptions(args);
  if (!parsed.error.empty()) {
    t.err << "entrena: " << parsed.error << "\n(entrena --help lists the commands and options)"
          << std::endl;
    return kExitScriptError;
  }
  const Options& o = parsed.options;
  if (o.command == "help") {
    t.out << HelpText() << std::flush;
    return kExitOk;
  }
  if (o.command == "version") {
    t.out << VersionText() << std::flush;
    return kExitOk;
  }
  if (o.command == "describe") return Describe(t.out);
  std::string why;
  const std::optional<fs::path> content = FindContent(o, why);
  if (!content) {
    t.err << "entrena: " << why << std::endl;
    return kExitScriptError;
  }
  Context context{o, t, *content};
  auto it = Runs().find(o.command);
  if (it == Runs().end()) {
    t.err << "entrena: the command " << o.command << " has nothing to run" << std::endl;
    return kExitScriptError;
  }
  return it->second(context);
}

}  // namespace cli
