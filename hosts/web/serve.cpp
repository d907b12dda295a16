#include "hosts/web/serve.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/state/progress_file.hpp"
#include "app/web/sample_web_view.hpp"
#include "engine/core/runtime.hpp"
#include "engine/web/web.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/loaded_scene_wait.hpp"
#include "hosts/common/screen_model.hpp"
#include "hosts/web/browser_web_view.hpp"
#include "hosts/web/input_apply.hpp"
#include "hosts/web/model_stream.hpp"
#include "hosts/web/security.hpp"
#include "hosts/web/server.hpp"

// POSIX leaves this declaration to the program; the spawn below uses it to pass on the
// environment, including the display variables.
extern char** environ;

namespace web {

namespace {

namespace fs = std::filesystem;

constexpr double kFrameSeconds = 1.0 / 60.0;
// How long an idle frame thread sleeps before it looks again whether a stop was asked for
// (Ctrl-C's handler cannot wake it).
constexpr double kIdleLookSeconds = 0.25;

// The steady clock, running `speed` times faster.
class FastClock final : public host::Clock {
 public:
  // `speed` must be above zero because Sleep divides by it. At speed 4, one real second moves Now
  // by 4, and Sleep(1) waits a quarter of a second; both must scale together or waits would miss
  // their times.
  explicit FastClock(double speed) : speed_(speed) {}
  double Now() override { return real_.Now() * speed_; }
  void Sleep(double seconds) override { real_.Sleep(seconds / speed_); }

 private:
  host::SteadyClock real_;
  double speed_;
};

// Opens `url` with the desktop's opener when there is a desktop; says so when there is none.
void OpenInBrowser(const std::string& url, std::ostream& err) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    err << "entrena: no desktop here to open a browser on; open the address by hand" << std::endl;
    return;
  }
  // The address is an argument of its own: no shell sees it.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    err << "entrena: xdg-open is not installed; open the address by hand" << std::endl;
  }
  // The opener returns at once; its exit is collected without waiting for it.
  if (pid > 0) waitpid(pid, nullptr, WNOHANG);
}

}  // namespace

int Serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_regular_file(options.page / "index.html", ec)) {
    err << "entrena: the browser page is not built (no " << (options.page / "index.html").string()
        << "); build the project first" << std::endl;
    return 2;
  }
  host::AppSetup setup;
  setup.content = options.content;
  setup.shipped = options.shipped;
  setup.data = options.data;
  setup.logFile = true;
  if (options.verbose) {
    setup.logSink = [&err](const std::string& line) { err << line << std::endl; };
  }
  host::AppInstance app(std::move(setup));
  engine::Runtime& runtime = app.GetRuntime();

  const fs::path pages = app.GetPaths().data / app::SampleWebView::kPagesFolder;
  const std::string pagesKey = NewToken().substr(0, 32);
  BrowserWebViews views(pages, pagesKey);
  runtime.Shared<engine::WebViewHost>() = views.Host();
  host::Driver driver(runtime);
  if (const std::string why = app.Start(); !why.empty()) {
    err << "entrena: the app could not start: " << why << std::endl;
    return 2;
  }

  ModelStream stream;
  InputQueue inputs;
  ServerConfig config;
  config.port = options.port;
  config.token = NewToken();
  config.pagesKey = pagesKey;
  config.page = options.page;
  config.assets = app.GetPaths().content / "assets";
  config.pages = pages;
  config.models = app.GetPaths().content / "models";
  Server server(config, stream, inputs);
  std::string why;
  bool portTaken = false;
  std::string note;
  if (!server.Bind(why, portTaken, note)) {
    err << "entrena: " << why << std::endl;
    return 2;
  }
  if (!note.empty()) err << "entrena: " << note << std::endl;

  ScreenPublisher publisher(driver, stream,
                            [&views](host::ScreenWeb& web) { views.Describe(web); });
  publisher.Look(true);
  // What the store could not write yet is tried again before the page is told about it, so
  // that "not saved" on the page means a commit failed; the terminal hears of each change.
  engine::Prefs& prefs = runtime.GetPrefs();
  const fs::path logFile = app.GetLogFile() ? app.GetLogFile()->Path() : fs::path();
  bool unsaved = false;
  auto savingChanged = [&] {
    if (prefs.HasDirty()) prefs.Commit();
    if (prefs.HasDirty() == unsaved) return false;
    unsaved = !unsaved;
    err << "entrena: " << host::SavingNotice(unsaved, logFile) << std::endl;
    return true;
  };
  server.Start();

  const std::string address =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/?token=" + config.token;
  out << "Entrena está en marcha: abre " << address << " en tu navegador";
  if (portTaken) out << " (el puerto " << options.port << " estaba ocupado)";
  out << "; Ctrl-C para salir." << std::endl;
  // Every local user can read the opener's command line: it gets a code good for one use
  // within seconds, never the token.
  if (options.open) {
    OpenInBrowser(
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/?code=" + server.OpenCode(), err);
  }

  FastClock clock(options.speed > 0 ? options.speed : 1);
  driver.Follow(clock);
  host::SteadyClock real;
  double next = real.Now();
  // A scene that an input loads sets itself up in its first frame (the menu opens the section
  // it restores, a screen fills in what it shows): its screen is not shown before that frame,
  // so the page never paints the scene's unfilled state. The inputs' answers wait with it.
  host::LoadedSceneWait loaded(runtime);
  std::vector<InputQueue::Item> answering;
  std::vector<InputOutcome> outcomes;
  while (!host::StopRequested()) {
    std::vector<InputQueue::Item> items = inputs.TakeAll();
    const double now = real.Now();
    // Frame time is brought up to the clock before inputs are applied, so that an input that
    // ends a wait (or starts a timer) happens at its own time, not at the frame before it.
    if (now >= next || !items.empty()) {
      driver.CatchUp();
      if (now >= next) next = std::max(next + kFrameSeconds, now - kFrameSeconds);
    }
    for (auto& item : items) {
      outcomes.push_back(ApplyInput(driver, views, item.input));
      answering.push_back(std::move(item));
    }
    const bool changed = savingChanged();
    if (loaded.Waiting()) {
      inputs.Wait(next - real.Now());
      continue;
    }
    const long version = publisher.Look(!answering.empty() || changed);
    for (std::size_t i = 0; i < answering.size(); ++i) {
      outcomes[i].version = version;
      answering[i].done.set_value(std::move(outcomes[i]));
    }
    answering.clear();
    outcomes.clear();
    // With nothing scheduled (no hook, routine, clip, fetch or destruction waiting, no finger
    // down) frames would only move the clocks on: the thread sleeps until an input, looking
    // now and then for a stop; the frames it slept through then run at once, each with
    // nothing to do.
    if (driver.Idle()) {
      inputs.Wait(kIdleLookSeconds);
      next = real.Now();
    } else {
      inputs.Wait(next - real.Now());
    }
  }
  for (std::size_t i = 0; i < answering.size(); ++i) {
    outcomes[i].version = publisher.Look(true);
    answering[i].done.set_value(std::move(outcomes[i]));
  }
  inputs.Close();
  server.Stop();
  // The last commit comes before saying what was saved.
  if (prefs.HasDirty()) prefs.Commit();
  out << host::SavedAtExit(prefs, logFile) << std::endl;
  return host::StoppedExitCode();
}

}  // namespace web
