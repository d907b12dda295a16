// The phone build's host: one app instance in a Worker, moved by the Worker's calls. The page
// sends inputs as messages; the Worker hands each to Input between frames, calls Tick on the
// browser's clock and posts what Tick returns (the whole screen model, or a JSON Patch against
// the one before) to the page, as `entrena serve` sends them over its event stream.
//
// It shares with serve (hosts/web/serve.cpp) the reading of inputs (ParseInput), what they do
// (ApplyInput), their answers (AnswerInput, AnswerImport, AnswerUndoImport, ReadImport), the
// publication of what changed (ScreenPublisher) and the wait for a loaded scene's first frame
// (host::LoadedSceneWait). Where the two differ:
//
// | what               | serve                              | the Worker                         |
// |--------------------|------------------------------------|------------------------------------|
// | an input's way in  | HTTP on server threads, queued for | a message, applied at once (after  |
// |                    | the frame thread (503 when full or | the frames due by then) between    |
// |                    | not taken in time)                 | two ticks                          |
// | frames             | its own thread; while idle it      | the Worker's timer calls Tick 60   |
// |                    | sleeps until an input, looking for | times a second; while idle there   |
// |                    | a stop 4 times a second            | is no timer until a message        |
// | the progress       | an input like the others, answered | read at once (it changes nothing), |
// | export             | after the next look                | never waits                        |
// | what the store     | commits tried again before each    | each commit an IndexedDB           |
// | keeps              | look; the terminal told of failing | transaction; the page counts the   |
// |                    |                                    | kept ones (worker.js)              |

#include <emscripten.h>
#include <emscripten/bind.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/web/sample_web_view.hpp"
#include "engine/web/web.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/loaded_scene_wait.hpp"
#include "hosts/web/browser_web_view.hpp"
#include "hosts/web/input.hpp"
#include "hosts/web/input_apply.hpp"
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
    publisher_ = std::make_unique<web::ScreenPublisher>(
        *driver_, stream_, [this](host::ScreenWeb& web) { views_->Describe(web); });
  }

  // Loads the start scene and starts following the clock; "" or why the app could not start.
  std::string Start() {
    const std::string why = app_->Start();
    if (why.empty()) driver_->Follow(clock_);
    loaded_ = std::make_unique<host::LoadedSceneWait>(app_->GetRuntime());
    publisher_->Look(true);
    return why;
  }

  // Runs the frames due by now; "" when the screen did not change, else "model VERSION\nJSON"
  // or "patch VERSION\nJSON". The inputs whose answers waited for it are answered
  // (TakeAnswers).
  std::string Tick() {
    driver_->CatchUp();
    return Show(false);
  }

  // Whether a frame would do nothing but move the clocks on (nothing scheduled, no finger
  // down) and no answer or screen waits for one: the Worker may then stop ticking until a
  // message comes.
  bool Idle() { return driver_->Idle() && waiting_.empty() && !(loaded_ && loaded_->Waiting()); }

  // Applies one input (the body `entrena serve` takes on POST /input) between frames; answers
  // {"status", "body"} as serve does, or "" when the answer waits for the first frame of a
  // scene the input loaded (TakeAnswers then gives it, after the Tick that shows that frame).
  std::string Input(const std::string& body) {
    web::ParsedInput parsed =
        stream_.Read([&](const json* model) { return web::ParseInput(body, model); });
    if (!parsed.error.empty()) return Answer({400, {{"applied", false}, {"error", parsed.error}}});
    return Run(std::move(parsed.input), web::AnswerInput);
  }

  // The answers that waited, in the order of their inputs, as a JSON array of
  // {"status", "body"} ("" when none).
  std::string TakeAnswers() {
    if (answers_.empty()) return {};
    std::string list = "[";
    for (const std::string& a : std::exchange(answers_, {}))
      list += (list.size() > 1 ? "," : "") + a;
    return list + "]";
  }

  // The whole model as last published: "model VERSION\nJSON" ("" before the start).
  std::string Whole() {
    const web::StreamEvent whole = stream_.Whole();
    if (whole.version == 0) return {};
    return "model " + std::to_string(whole.version) + "\n" + whole.data;
  }

  // The folder of the page copies that the web view shows (/page/NAME is NAME in it).
  std::string PagesFolder() {
    return (app_->GetPaths().data / app::SampleWebView::kPagesFolder).string();
  }

  // What a frame or an input published last and Tick or Input did not hand out yet.
  std::string TakeEvent() { return std::exchange(pendingEvent_, {}); }

  // The progress file of what the store holds.
  std::string Export() {
    web::PageInput input = web::ExportInput{};
    return web::ApplyInput(*driver_, *views_, input).text;
  }

  // Imports a progress file, all or nothing, as serve's POST /import does; `agreed` is the
  // count of stored sessions the person agreed to replace (?reemplaza=N), -1 when not asked.
  // Answers as Input does.
  std::string Import(const std::string& text, double agreed) {
    web::InputAnswer refused;
    std::optional<web::ImportInput> import = web::ReadImport(
        text,
        agreed >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(agreed)) : std::nullopt,
        refused);
    if (!import) return Answer(std::move(refused));
    return Run(std::move(*import), web::AnswerImport);
  }

  // Puts back what the last import replaced, as serve's POST /import/undo does; answers as
  // Input does.
  std::string UndoImport() { return Run(web::UndoImportInput{}, web::AnswerUndoImport); }

 private:
  using Answerer = web::InputAnswer (*)(const web::InputOutcome&);
  struct Waiting {
    web::InputOutcome outcome;
    Answerer answer;
  };

  // What the page's answer to an input says: the HTTP status and body that `entrena serve`
  // would give for it, as JSON text {"status", "body"}.
  static std::string Answer(web::InputAnswer answer) {
    return json{{"status", answer.status}, {"body", std::move(answer.body)}}.dump();
  }

  // Applies `input` and shows what it changed; its answer, or "" when it waits (see Input).
  std::string Run(web::PageInput input, Answerer answer) {
    // Frame time is brought up to the clock first, so that an input that ends a wait (or starts
    // a timer) happens at its own time, not at the last tick's (up to a quarter second before
    // it while idle).
    driver_->CatchUp();
    waiting_.push_back({web::ApplyInput(*driver_, *views_, input), answer});
    if (std::string event = Show(true); !event.empty()) pendingEvent_ = std::move(event);
    if (!waiting_.empty()) return {};
    std::string own = std::move(answers_.back());
    answers_.pop_back();
    return own;
  }

  // Publishes what changed since the last look (`inputs`: inputs were applied since) and
  // answers the inputs waiting, unless a scene loaded since the last frame: its screen is shown
  // once its first frame has set it up, and the inputs' answers wait with it. The event
  // published, or "".
  std::string Show(bool inputs) {
    if (loaded_ && loaded_->Waiting()) return {};
    const long seen = stream_.Version();
    const long version = publisher_->Look(inputs || !waiting_.empty());
    for (Waiting& w : waiting_) {
      w.outcome.version = version;
      answers_.push_back(Answer(w.answer(w.outcome)));
    }
    waiting_.clear();
    if (version == seen) return {};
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
  web::ModelStream stream_;
  std::unique_ptr<web::ScreenPublisher> publisher_;
  std::unique_ptr<host::LoadedSceneWait> loaded_;
  std::vector<Waiting> waiting_;      // inputs applied, their answers waiting for a frame
  std::vector<std::string> answers_;  // answers that waited, for TakeAnswers
  std::string pendingEvent_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(entrena) {
  emscripten::class_<WorkerApp>("WorkerApp")
      .constructor<std::string, std::string, double, std::string>()
      .function("start", &WorkerApp::Start)
      .function("tick", &WorkerApp::Tick)
      .function("idle", &WorkerApp::Idle)
      .function("input", &WorkerApp::Input)
      .function("takeEvent", &WorkerApp::TakeEvent)
      .function("takeAnswers", &WorkerApp::TakeAnswers)
      .function("pagesFolder", &WorkerApp::PagesFolder)
      .function("whole", &WorkerApp::Whole)
      .function("exportProgress", &WorkerApp::Export)
      .function("importProgress", &WorkerApp::Import)
      .function("undoImport", &WorkerApp::UndoImport);
}

}  // namespace wasm
