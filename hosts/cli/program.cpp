#include "hosts/cli/program.hpp"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "engine/store/sqlite_prefs.hpp"
#include "hosts/cli/describe.hpp"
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
    if (!mkdtemp(pattern.data())) {
      why = std::strerror(errno);
      return nullptr;
    }
    return std::make_unique<FreshFolder>(pattern);
  }

 private:
  fs::path path_;
};

void OnStopSignal(int) { RequestStop(); }

// The built browser page: installed beside the program (PREFIX/share/entrena/web), else in the
// build tree beside it.
fs::path DefaultPageFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path installed = self.parent_path().parent_path() / "share" / "entrena" / "web";
  if (fs::is_regular_file(installed / "index.html", ec)) return installed;
  return self.parent_path() / "web";
}

int Check(const fs::path& content, Terminal& t) {
  host::AppSetup setup;
  setup.content = content;
  setup.prefs = std::make_unique<engine::MemoryPrefs>();
  host::AppInstance app(std::move(setup));
  engine::Content& checked = *app.GetContent();
  const auto errors = checked.CheckAll();
  for (const auto& e : errors) t.out << e << "\n";
  t.out << std::flush;
  if (!errors.empty()) {
    t.err << "entrena: " << errors.size() << (errors.size() == 1 ? " error" : " errors") << " in "
          << content.string() << std::endl;
    return kExitFailed;
  }
  t.out << "content is valid (" << checked.SceneNames().size() << " scenes)" << std::endl;
  return kExitOk;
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
  if (o.command == Command::Help) {
    t.out << HelpText() << std::flush;
    return kExitOk;
  }
  if (o.command == Command::Describe) return Describe(t.out);

  std::error_code ec;
  fs::path content = o.content.empty() ? DefaultContentFolder() : o.content;
  if (!fs::is_directory(content, ec)) {
    t.err << "entrena: there is no content folder at " << content.string() << std::endl;
    return kExitScriptError;
  }
  content = fs::absolute(content, ec);
  if (o.command == Command::Check) return Check(content, t);

  std::ifstream file;
  std::istream* script = nullptr;
  if (o.command == Command::Run) {
    if (o.script == "-") {
      script = &t.in;
    } else {
      file.open(o.script);
      if (!file || fs::is_directory(o.script, ec)) {
        t.err << o.script << ": the script cannot be read ("
              << (file ? "it is a folder" : std::strerror(errno)) << ")" << std::endl;
        return kExitScriptError;
      }
      script = &file;
    }
  }

  // Declared before the session so that it is removed only after the session has closed it.
  std::unique_ptr<FreshFolder> fresh;
  fs::path data;
  if (o.fresh) {
    std::string why;
    fresh = FreshFolder::Make(why);
    if (!fresh) {
      t.err << "entrena: could not make a temporary data folder (" << why << ")" << std::endl;
      return kExitScriptError;
    }
    data = fresh->Path();
  } else {
    data = fs::absolute(o.data.empty() ? DefaultDataFolder() : o.data, ec);
  }
  if (o.command == Command::Export) return ExportProgress(data, o.progressFile, t);
  if (o.command == Command::Import) return ImportProgress(data, o.progressFile, t);
  const SessionSetup setup{content, o.shipped.empty() ? (content / "shipped").string() : o.shipped,
                           data};
  try {
    if (o.command == Command::Serve) {
      web::ServeOptions serve;
      serve.content = setup.content;
      serve.shipped = o.shipped;
      serve.data = setup.data;
      serve.page = DefaultPageFolder();
      serve.port = o.port < 0 ? web::kDefaultPort : o.port;
      serve.open = o.open;
      serve.speed = o.speed;
      serve.verbose = o.verbose;
      return web::Serve(serve, t.out, t.err);
    }
    Session session(setup, t.out);
    if (o.command == Command::Run)
      return session.RunScript(*script, o.script == "-" ? "stdin" : o.script, t.err);
    SteadyClock clock;
    return session.Play(t.in, t.err, clock, t.interactive);
  } catch (const engine::PrefsLocked& e) {
    t.err << "entrena: " << e.what() << std::endl;
    return kExitStoreBusy;
  } catch (const std::exception& e) {
    // The session, and with it the store, has been closed on the way out.
    t.err << "entrena: " << e.what() << std::endl;
    return kExitScriptError;
  }
}

}  // namespace cli
