// The phone build's host: one app instance in a Worker, moved by the Worker's calls. The page
// sends inputs as messages; the Worker hands each to Input between frames, calls Tick on the
// browser's clock and posts what Tick returns (the whole screen model, or a JSON Patch against
// the one before) to the page, as `entrena serve` sends them over its event stream.

#include <emscripten.h>
#include <emscripten/bind.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/state/progress_file.hpp"
#include "app/web/sample_web_view.hpp"
#include "engine/web/web.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/progress_answer.hpp"
#include "hosts/common/screen_model.hpp"
#include "hosts/web/browser_web_view.hpp"
#include "hosts/web/input.hpp"
#include "hosts/web/model_stream.hpp"

// Each log line goes to the Worker's Module.entrenaLog.
// clang-format off
EM_JS(void, entrena_log, (const char* line), { Module["entrenaLog"](UTF8ToString(line)); });
// clang-format on

namespace wasm {

namespace {

using nlohmann::json;

// The browser's clock (performance.now), running `speed` times faster. Frames are asked for by
// the Worker, so nothing here ever sleeps.
class BrowserClock final : public host::Clock {
 public:
  explicit BrowserClock(double speed) : speed_(speed) {}
  double Now() override { return emscripten_get_now() / 1000.0 * speed_; }
  void Sleep(double) override {}

 private:
  double speed_;
};

// What the page's answer to an input says: the HTTP status and body that `entrena serve` would
// give for it, as JSON text {"status", "body"}.
std::string Answer(int status, json body) {
  return json{{"status", status}, {"body", std::move(body)}}.dump();
}

class WorkerApp {
 public:
  // `shipped` is the shipped-assets folder or its address ("" for the content's shipped/).
  WorkerApp(const std::string& content, const std::string& data, double speed,
            const std::string& shipped)
      : clock_(speed > 0 ? speed : 1) {
    host::AppSetup setup;
    setup.content = content;
    setup.shipped = shipped;
    setup.data = data;
    setup.logSink = [](const std::string& line) { entrena_log(line.c_str()); };
    app_ = std::make_unique<host::AppInstance>(std::move(setup));
    engine::Runtime& runtime = app_->GetRuntime();
    views_ = std::make_unique<web::BrowserWebViews>(app_->GetPaths().data /
                                                    app::SampleWebView::kPagesFolder);
    runtime.Shared<engine::WebViewHost>() = views_->Host();
    driver_ = std::make_unique<host::Driver>(runtime);
    builder_ = std::make_unique<host::ScreenModelBuilder>(
        *driver_, [this](host::ScreenWeb& web) { views_->Describe(web); });
  }

  // Loads the start scene and starts following the clock; "" or why the app could not start.
  std::string Start() {
    const std::string why = app_->Start();
    if (why.empty()) driver_->Follow(clock_);
    Publish();
    return why;
  }

  // Runs the frames due by now; "" when the screen did not change, else "model VERSION\nJSON"
  // or "patch VERSION\nJSON".
  std::string Tick() {
    driver_->CatchUp();
    return Publish();
  }

  // Applies one input (the body `entrena serve` takes on POST /input) between frames; answers
  // {"status", "body"} as serve does.
  std::string Input(const std::string& body) {
    web::ParsedInput parsed =
        stream_.Read([&](const json* model) { return web::ParseInput(body, model); });
    if (!parsed.error.empty()) return Answer(400, {{"applied", false}, {"error", parsed.error}});
    std::string why;
    const bool applied = Apply(parsed.input, why);
    pendingEvent_ = Publish();
    if (!applied) return Answer(409, {{"applied", false}, {"error", why}});
    return Answer(200, {{"applied", true}, {"version", stream_.Version()}});
  }

  // The whole model as last published: "model VERSION\nJSON" ("" before the start).
  std::string Whole() {
    const std::vector<web::StreamEvent> events = stream_.Next(0, 0);
    if (events.empty()) return {};
    return "model " + std::to_string(events.front().version) + "\n" + events.front().data;
  }

  // The folder of the page copies that the web view shows (/page/NAME is NAME in it).
  std::string PagesFolder() {
    return (app_->GetPaths().data / app::SampleWebView::kPagesFolder).string();
  }

  // What a frame or an input published last and Tick or Input did not hand out yet.
  std::string TakeEvent() { return std::exchange(pendingEvent_, {}); }

  // The progress file of what the store holds.
  std::string Export() {
    return app::ProgressToJson(app::ReadProgress(app_->GetRuntime().GetPrefs()));
  }

  // Imports a progress file, all or nothing, as serve's POST /import does; `agreed` is the
  // count of stored sessions the person agreed to replace (?reemplaza=N), -1 when not asked.
  std::string Import(const std::string& text, double agreed) {
    app::ProgressOutcome why;
    const std::optional<app::Progress> progress = app::ParseProgress(text, why);
    if (!progress) {
      return ProgressAnswer(why.code == app::ProgressCode::kTooLarge ? 413 : 400, why,
                            "; nothing was imported");
    }
    const app::ProgressOutcome done = app::ImportAskingFirst(
        app_->GetRuntime(), *progress,
        agreed >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(agreed)) : std::nullopt);
    pendingEvent_ = Publish();
    return ProgressAnswer(500, done, "; nothing was imported");
  }

  // Puts back what the last import replaced, as serve's POST /import/undo does.
  std::string UndoImport() {
    const app::ProgressOutcome done = app::UndoImportInRunningApp(app_->GetRuntime());
    pendingEvent_ = Publish();
    const bool nothing = done.code == app::ProgressCode::kNothingToUndo;
    return ProgressAnswer(nothing ? 409 : 500, done, "; nothing was changed");
  }

 private:
  bool Apply(web::PageInput& input, std::string& why) {
    host::Driver& d = *driver_;
    auto result = [&](const host::InputResult& r) {
      why = r.found;
      return r.applied;
    };
    if (auto* press = std::get_if<web::PressInput>(&input))
      return result(d.Press(d.Find(press->id)));
    if (auto* type = std::get_if<web::TypeInput>(&input)) {
      return result(d.Type(d.Find(type->id), type->text));
    }
    if (auto* touch = std::get_if<web::TouchInput>(&input)) {
      d.Touch(touch->finger, touch->phase, host::ScreenPoint{touch->x, touch->y});
      return true;
    }
    if (auto* camera = std::get_if<web::CameraInput>(&input)) {
      if (d.CameraPose(camera->position, camera->rotation)) return true;
      why = "the scene has no camera";
      return false;
    }
    if (auto* plane = std::get_if<web::PlaneInput>(&input)) {
      d.Plane(plane->height);
      return true;
    }
    if (std::holds_alternative<web::NoPlanesInput>(input)) {
      d.NoPlanes();
      return true;
    }
    if (auto* session = std::get_if<web::DeviceSessionInput>(&input)) {
      d.DeviceSession(session->running);
      return true;
    }
    if (auto* hit = std::get_if<web::DeviceHitInput>(&input)) {
      d.DeviceHit(hit->hit);
      return true;
    }
    if (auto* planes = std::get_if<web::DevicePlanesInput>(&input)) {
      d.DevicePlanes(planes->planes);
      return true;
    }
    if (auto* event = std::get_if<web::WebEventInput>(&input)) return views_->Deliver(*event, why);
    why = "this input goes by its own message";
    return false;
  }

  // What came of an import, as serve answers it: the code and the reason in the app's words.
  std::string ProgressAnswer(int status, const app::ProgressOutcome& o, const char* nothing) {
    host::ProgressAnswer answer = host::AnswerProgress(o, status, stream_.Version(), nothing);
    return Answer(answer.status, std::move(answer.body));
  }

  std::string Publish() {
    json model = builder_->Build().ToJson();
    const long seen = stream_.Version();
    if (!stream_.Publish(std::move(model))) return {};
    const std::vector<web::StreamEvent> events = stream_.Next(seen, 0);
    if (events.empty()) return {};
    // One event: the whole model after nothing, else the one patch since `seen`.
    const web::StreamEvent& e = events.back();
    return (e.whole ? "model " : "patch ") + std::to_string(e.version) + "\n" + e.data;
  }

  BrowserClock clock_;
  std::unique_ptr<host::AppInstance> app_;
  std::unique_ptr<web::BrowserWebViews> views_;
  std::unique_ptr<host::Driver> driver_;
  std::unique_ptr<host::ScreenModelBuilder> builder_;
  web::ModelStream stream_;
  std::string pendingEvent_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(entrena) {
  emscripten::class_<WorkerApp>("WorkerApp")
      .constructor<std::string, std::string, double, std::string>()
      .function("start", &WorkerApp::Start)
      .function("tick", &WorkerApp::Tick)
      .function("input", &WorkerApp::Input)
      .function("takeEvent", &WorkerApp::TakeEvent)
      .function("pagesFolder", &WorkerApp::PagesFolder)
      .function("whole", &WorkerApp::Whole)
      .function("exportProgress", &WorkerApp::Export)
      .function("importProgress", &WorkerApp::Import)
      .function("undoImport", &WorkerApp::UndoImport);
}

}  // namespace wasm
