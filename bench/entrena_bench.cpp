// entrena-bench: what the runtime costs, each figure measured next to the least the same work
// could cost, in one run, and a table of the ratios against their limits at the end.
//
//   entrena-bench [--content DIR] [--scratch DIR] [--no-instructions] [Google Benchmark flags]
//
// --content: the content folder (default: the source tree's). --scratch: where store files are
// made (default: the system's temporary folder); store figures depend on its disk.
// --no-instructions: leaves out the rows counted in instructions under callgrind (valgrind).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/ar/ar_placement.hpp"
#include "app/components.hpp"
#include "app/map/floating_pin.hpp"
#include "app/state/catalogue.hpp"
#include "app/state/workout_record.hpp"
#include "app/workout/workout_timer.hpp"
#include "bench/bare_hooks.hpp"
#include "bench/callgrind.hpp"
#include "bench/drift.hpp"
#include "bench/progression.hpp"
#include "engine/content/scene_file.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "engine/ui/ui.hpp"
#include "engine/xr/xr.hpp"
#include "hosts/common/app_instance.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace cat = app::catalogue;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

constexpr float kFrame = 1.0f / 60;
constexpr int kWorkouts = 16;

struct Options {
  fs::path content = ENTRENA_BENCH_CONTENT;
  fs::path scratch = fs::temp_directory_path();
  fs::path program = ENTRENA_BENCH_PROGRAM;  // the app, for whole-process start-up
  fs::path trivial = ENTRENA_BENCH_TRIVIAL;  // a program that does nothing, its baseline
  bool instructions = true;                  // count the goals' instructions under callgrind
};
Options options;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs `measured` and `baseline` in turns, `batch` calls of each a turn, the one that goes
// first swapped every turn, so that a noisy moment falls on both sides alike. `between` runs
// before every turn, untimed. The manual time is the measured side's per turn; the counters
// are the measured side's ("call") and the baseline's ("base") per call.
template <class M, class B, class W>
void Interleaved(benchmark::State& state, int batch, M&& measured, B&& baseline, W&& between) {
  auto time = [batch](auto& call) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) call();
    return Seconds(Clock::now() - start);
  };
  double base = 0;
  double own = 0;
  bool measuredFirst = true;
  for (auto _ : state) {
    between();
    double m = 0;
    if (measuredFirst) {
      m = time(measured);
      base += time(baseline);
    } else {
      base += time(baseline);
      m = time(measured);
    }
    measuredFirst = !measuredFirst;
    own += m;
    state.SetIterationTime(m);
  }
  state.counters["call"] = benchmark::Counter(own / batch, benchmark::Counter::kAvgIterations);
  state.counters["base"] = benchmark::Counter(base / batch, benchmark::Counter::kAvgIterations);
}

template <class M, class B>
void Interleaved(benchmark::State& state, int batch, M&& measured, B&& baseline) {
  Interleaved(state, batch, measured, baseline, [] {});
}

// The registry of every app component, made once for the whole run.
const engine::Registry& AppRegistry() {
  static const engine::Registry* registry = [] {
    auto* r = new engine::Registry;
    app::RegisterAppComponents(*r);
    r->Add<bench::IdleHook>("BenchIdleHook");
    return r;
  }();
  return *registry;
}

// A new empty folder under the scratch folder, removed with everything in it at the end.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("entrena-bench", options.scratch) {}
};

// The store as a user part-way through finds it: the exercise of the scene's category (the
// first of the chain otherwise) and the five-minute duration.
void SeedStore(engine::Runtime& rt, std::string_view scene) {
  std::string_view exercise = cat::kHomeExercises.front().id;
  for (const auto& category : cat::kHomeCategories) {
    if (category.routineScene == scene || category.arScene == scene) {
      exercise = cat::ExercisesOf(category.category).front().id;
    }
  }
  rt.Input("seed", [&] {
    rt.GetPrefs().SetString(cat::keys::kEjercicio, exercise);
    rt.GetPrefs().SetString(cat::keys::kTiempoDeEjecucion, "5");
  });
}

// The content that runtimes arrive through before the scene being measured.
const std::shared_ptr<engine::Content>& Arrival() {
  static const auto content = std::make_shared<engine::Content>(options.content, AppRegistry());
  return content;
}

// An app wired as the program wires it (one registry and the arrival content shared by all),
// on a memory store; `*app` and `app->` reach its runtime.
struct BenchApp {
  std::unique_ptr<host::AppInstance> app;
  engine::Runtime& operator*() const { return app->GetRuntime(); }
  engine::Runtime* operator->() const { return &app->GetRuntime(); }
};

host::AppSetup BenchSetup() {
  host::AppSetup setup;
  setup.content = options.content;
  setup.data = options.scratch;
  setup.prefs = std::make_unique<engine::MemoryPrefs>();
  setup.registry = &AppRegistry();
  return setup;
}

// An app in the state a scene is opened from: the start scene has run a frame (so its kept
// objects, such as DataCtrl, live on), then given way to an empty scene; the store is seeded
// for `scene`.
BenchApp NewRuntime(std::string_view scene) {
  host::AppSetup setup = BenchSetup();
  setup.sharedContent = Arrival();
  BenchApp rt{std::make_unique<host::AppInstance>(std::move(setup))};
  rt.app->Start();
  rt->Tick(kFrame);
  auto empty = std::make_shared<engine::CodeScenes>();
  empty->Scene("Vacio", [](engine::Runtime&) {});
  rt->SetSceneSource(empty);
  rt->LoadScene("Vacio");
  rt->ApplyPendingLoads();
  SeedStore(*rt, scene);
  return rt;
}

// Loads `scene` now; false when it is not the active scene afterwards.
bool Load(engine::Runtime& rt, const std::shared_ptr<engine::Content>& content,
          const std::string& scene) {
  rt.SetSceneSource(content);
  rt.LoadScene(scene);
  rt.ApplyPendingLoads();
  return rt.ActiveScene() && rt.ActiveScene()->Name() == scene;
}

// The first error line of the log, or a plain note when there is none.
std::string FirstError(engine::Runtime& rt) {
  for (const auto& line : rt.GetLog().Lines()) {
    if (line.rfind("error: ", 0) == 0) return line;
  }
  return "the scene did not stay loaded";
}

// ---- counting frame hooks --------------------------------------------------------------------

// Finds the virtual-table slot of Component::OnFrame, so that a component's class can be told
// to override it (g++ and clang on Linux: the Itanium C++ ABI stores a pointer to a virtual
// member as 1 + its byte offset in the table).
class HookProbe : public engine::Component {
 public:
  static std::size_t OnFrameSlot() {
    auto member = &HookProbe::OnFrame;
    struct {
      std::ptrdiff_t ptr, adj;
    } raw;
    static_assert(sizeof member == sizeof raw);
    std::memcpy(&raw, &member, sizeof raw);
    return static_cast<std::size_t>(raw.ptr - 1) / sizeof(void*);
  }
};

const void* OnFrameEntry(const engine::Component& c) {
  static const std::size_t slot = HookProbe::OnFrameSlot();
  const void* const* table = *reinterpret_cast<const void* const* const*>(&c);
  return table[slot];
}

// How many components of the loaded scenes (and the kept set) run OnFrame each frame: their
// class overrides it, they are enabled and their object is active.
std::size_t FrameHookCount(const engine::Runtime& rt) {
  static const engine::Component base{};
  std::size_t count = 0;
  rt.ForEachObject([&](engine::Object& o) {
    for (const auto& c : o.Components()) {
      if (c->IsActiveAndEnabled() && OnFrameEntry(*c) != OnFrameEntry(base)) ++count;
    }
    return true;
  });
  return count;
}

// ---- one frame of each scene -----------------------------------------------------------------

// What a frame of a scene is measured as: what a user meets in it.
enum class SceneKind {
  AR,       // a plane detected under the camera and the marker showing on it
  Routine,  // the stored exercise's timer running
  Map,      // the pins turning and floating
  NoHooks,  // nothing runs a frame hook
  Other,
};

const char* Describe(SceneKind kind) {
  switch (kind) {
    case SceneKind::AR:
      return ", a plane and the marker showing";
    case SceneKind::Routine:
      return ", timer running";
    case SceneKind::Map:
      return ", pins moving";
    default:
      return "";
  }
}

// A loaded scene, past its first frames, in the state that a user meets it in.
struct Scene {
  BenchApp rt;
  SceneKind kind = SceneKind::Other;
  app::CtrTiempo* timer = nullptr;
  std::size_t hooks = 0;
  std::string error;  // why it could not be set up

  // Keeps a running timer from running out while it is measured (untimed).
  void Rewind() const {
    if (timer && timer->tiempoAMostrarEnSegundos < 60) timer->tiempoAMostrarEnSegundos = 300;
  }
};

Scene OpenScene(const std::string& name) {
  Scene scene;
  auto content = std::make_shared<engine::Content>(options.content, AppRegistry());
  scene.rt = NewRuntime(name);
  engine::Runtime& rt = *scene.rt;
  if (!Load(rt, content, name)) {
    scene.error = FirstError(rt);
    return scene;
  }
  // Past the first frames: first-frame hooks done, components that do not want frames gone.
  for (int i = 0; i < 10; ++i) rt.Tick(kFrame);
  const std::string exercise = rt.GetPrefs().GetString(cat::keys::kEjercicio);
  if (auto* placement = rt.FindObjectOfType<app::ARPlacement>()) {
    scene.kind = SceneKind::AR;
    engine::AddPlaneUnderCamera(rt, 0);
    rt.Tick(kFrame);
    if (!placement->placementPoseIsValid || !placement->placementIndicator.IsSet() ||
        !placement->placementIndicator->ActiveInHierarchy()) {
      scene.error = "the marker does not show on the plane";
    }
  } else if (auto* timer = bench::TimerOf(rt, exercise); timer && timer->inicia.IsSet()) {
    scene.kind = SceneKind::Routine;
    scene.timer = timer;
    if (auto* start = timer->inicia->GetComponent<engine::Button>()) {
      rt.Input("press", [start] { start->Click(); });
    }
    for (int i = 0; i < 2; ++i) rt.Tick(kFrame);
    if (timer->estaPausado) scene.error = "the timer does not run";
  } else if (rt.FindObjectOfType<app::EventPointer>()) {
    scene.kind = SceneKind::Map;
  }
  if (!rt.ActiveScene() || rt.ActiveScene()->Name() != name) scene.error = FirstError(rt);
  scene.hooks = FrameHookCount(rt);
  if (scene.kind == SceneKind::Other && scene.hooks == 0) scene.kind = SceneKind::NoHooks;
  return scene;
}

constexpr int kFrameBatch = 200;

// A bare loop of as many virtual calls as the frame makes hooks; none: an empty loop.
auto BareLoop(const std::vector<std::unique_ptr<bench::BareHook>>& hooks) {
  return [&hooks] {
    for (const auto& hook : hooks) hook->OnFrame();
    benchmark::ClobberMemory();
  };
}

void FrameOf(benchmark::State& state, const std::string& name) {
  const Scene scene = OpenScene(name);
  if (!scene.error.empty()) return state.SkipWithError(scene.error.c_str());
  auto hooks = bench::MakeBareHooks(scene.hooks);
  const std::size_t lines = scene.rt->GetLog().Lines().size();
  Interleaved(
      state, kFrameBatch, [&] { scene.rt->Tick(kFrame); }, BareLoop(hooks),
      [&] { scene.Rewind(); });
  state.counters["hooks"] = static_cast<double>(scene.hooks);
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(scene.rt->GetLog().Lines().size() - lines),
                         benchmark::Counter::kAvgIterations);
}

// `count` UI objects (a rectangle and a text each) under one parent in the active scene, as a
// long list sits under its canvas.
void AddUiObjects(engine::Runtime& rt, std::size_t count) {
  engine::Object& list = rt.CreateObject("Lista");
  list.AddComponent<engine::Canvas>();
  for (std::size_t i = 0; i < count; ++i) {
    engine::Object& o = rt.CreateObject("Fila", &list);
    o.AddComponent<engine::UiRect>();
    o.AddComponent<engine::Text>().SetText("Fila " + std::to_string(i));
  }
}

// The same scene with `extra` UI objects more, against itself without them, frame for frame.
void FrameWithExtraObjects(benchmark::State& state, const std::string& name, std::size_t extra) {
  const Scene plain = OpenScene(name);
  const Scene big = OpenScene(name);
  if (!plain.error.empty()) return state.SkipWithError(plain.error.c_str());
  AddUiObjects(*big.rt, extra);
  for (int i = 0; i < 10; ++i) big.rt->Tick(kFrame);
  Interleaved(
      state, kFrameBatch, [&] { big.rt->Tick(kFrame); }, [&] { plain.rt->Tick(kFrame); },
      [&] {
        plain.Rewind();
        big.Rewind();
      });
  state.counters["objects"] = static_cast<double>(extra);
}

// A code scene of `count` idle hooks under one parent, as UI objects sit under their canvas.
void FrameOfIdleHooks(benchmark::State& state, std::size_t count) {
  auto scenes = std::make_shared<engine::CodeScenes>();
  scenes->Scene("Hooks", [count](engine::Runtime& rt) {
    engine::Object& canvas = rt.CreateObject("Canvas");
    for (std::size_t i = 0; i < count; ++i) {
      rt.CreateObject("Hook", &canvas).AddComponent<bench::IdleHook>();
    }
  });
  host::AppSetup setup = BenchSetup();
  setup.scenes = scenes;
  host::AppInstance app(std::move(setup));
  engine::Runtime& rt = app.GetRuntime();
  app.Load("Hooks");
  for (int i = 0; i < 10; ++i) rt.Tick(kFrame);
  const std::size_t hooks = FrameHookCount(rt);
  auto bare = bench::MakeBareHooks(hooks);
  Interleaved(
      state, 4, [&] { rt.Tick(kFrame); }, BareLoop(bare));
  state.counters["hooks"] = static_cast<double>(hooks);
}

// A content folder in the scratch folder holding generated scenes, removed at the end.
class GeneratedContent {
 public:
  GeneratedContent() {
    fs::create_directories(dir_.Path() / "scenes");
    std::ofstream(dir_.Path() / "app.json") << R"({"startScene": "Vacia"})";
    Write("Vacia", json::array());
  }
  // A scene of `count` objects: one canvas holding the others, each with `components`.
  std::string Scene(const std::string& name, std::size_t count, const json& components) {
    json children = json::array();
    for (std::size_t i = 0; i + 1 < count; ++i) {
      children.push_back({{"name", "N" + std::to_string(i)}, {"components", components}});
    }
    Write(name, json::array({{{"name", "Canvas"},
                              {"components", json::array({{{"type", "Canvas"}}})},
                              {"children", children}}}));
    return name;
  }
  const fs::path& Path() const { return dir_.Path(); }

 private:
  void Write(const std::string& name, const json& objects) {
    std::ofstream(dir_.Path() / "scenes" / (name + ".json"))
        << json{{"scene", name}, {"objects", objects}}.dump();
  }
  TempDir dir_;
};

GeneratedContent& Generated() {
  static GeneratedContent* content = new GeneratedContent;
  return *content;
}

// Two hooks an object, so that 10000 hooks stay within the objects a scene may build.
const json kIdleHooks = json::array({{{"type", "BenchIdleHook"}}, {{"type", "BenchIdleHook"}}});
const json kUiRow =
    json::array({{{"type", "UiRect"}, {"x", 40}, {"y", 400}, {"width", 1000}, {"height", 160}},
                 {{"type", "Text"}, {"text", "Rutinas en casa"}}});

std::string HooksScene(std::size_t hooks) {
  return Generated().Scene("Hooks" + std::to_string(hooks), hooks / 2 + 1, kIdleHooks);
}
std::string RowsScene(std::size_t count) {
  return Generated().Scene("Filas" + std::to_string(count), count, kUiRow);
}

// A scene file of `count` idle hooks (two an object) against a bare loop of as many calls.
void FrameOfFileHooks(benchmark::State& state, std::size_t count) {
  const std::string name = HooksScene(count);
  host::AppSetup setup = BenchSetup();
  setup.content = Generated().Path();
  host::AppInstance app(std::move(setup));
  engine::Runtime& rt = app.GetRuntime();
  if (std::string why = app.Load(name); !why.empty()) return state.SkipWithError(why.c_str());
  for (int i = 0; i < 10; ++i) rt.Tick(kFrame);
  const std::size_t hooks = FrameHookCount(rt);
  auto bare = bench::MakeBareHooks(hooks);
  Interleaved(
      state, count >= 10000 ? 2 : 20, [&] { rt.Tick(kFrame); }, BareLoop(bare));
  state.counters["hooks"] = static_cast<double>(hooks);
}

// ---- loading each scene ----------------------------------------------------------------------

// The whole file, read in one go.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(fs::file_size(path), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// The templates that the objects of `list` are instances of, and theirs in turn.
void CollectTemplates(const fs::path& root, const json& list, std::set<std::string>& names) {
  if (!list.is_array()) return;
  for (const auto& object : list) {
    if (!object.is_object()) continue;
    if (auto t = object.find("template"); t != object.end() && t->is_string()) {
      const std::string name = t->get<std::string>();
      if (names.insert(name).second) {
        json file = json::parse(ReadFile(root / "templates" / (name + ".json")));
        CollectTemplates(root, json::array({file}), names);
      }
    }
    if (auto children = object.find("children"); children != object.end()) {
      CollectTemplates(root, *children, names);
    }
  }
}

// The audio and video clips that `value` names, as files of the content's assets folder.
void CollectClips(const fs::path& root, const json& value, std::set<fs::path>& clips) {
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    const fs::path file = root / "assets" / name;
    const std::string extension = fs::path(name).extension().string();
    std::error_code ec;
    if ((extension == ".wav" || extension == ".webm") && fs::is_regular_file(file, ec)) {
      clips.insert(file);
    }
  } else if (value.is_structured()) {
    for (const auto& item : value) CollectClips(root, item, clips);
  }
}

// The files a scene is made of: its own and those of the templates it uses, each once.
std::vector<fs::path> FilesOf(const fs::path& root, const std::string& scene) {
  const fs::path file = root / "scenes" / (scene + ".json");
  std::set<std::string> templates;
  json document = json::parse(ReadFile(file));
  if (auto objects = document.find("objects"); objects != document.end()) {
    CollectTemplates(root, *objects, templates);
  }
  std::vector<fs::path> files{file};
  for (const auto& name : templates) files.push_back(root / "templates" / (name + ".json"));
  return files;
}

// The clips named by the scene's files: a load reads each one's header for its length.
std::vector<fs::path> ClipsOf(const std::vector<fs::path>& files, const fs::path& root) {
  std::set<fs::path> clips;
  for (const auto& file : files) CollectClips(root, json::parse(ReadFile(file)), clips);
  return {clips.begin(), clips.end()};
}

// The same files read and parsed by nlohmann::json, and the first bytes of each clip read,
// and nothing else: the parsed documents are freed after the clock stops.
double ParseSeconds(const std::vector<fs::path>& files, const std::vector<fs::path>& clips) {
  std::vector<json> documents;
  documents.reserve(files.size());
  const auto start = Clock::now();
  for (const auto& file : files) {
    documents.push_back(json::parse(ReadFile(file)));
    benchmark::DoNotOptimize(documents.back());
  }
  for (const auto& clip : clips) {
    std::ifstream in(clip, std::ios::binary);
    char header[64];
    in.read(header, sizeof header);
    benchmark::DoNotOptimize(header);
  }
  const double seconds = Seconds(Clock::now() - start);
  documents.clear();
  return seconds;
}

// Each turn builds the scene into a new runtime (set up and torn down untimed) and parses its
// files, in alternating order. Fresh: a new Content each time, so the files are read, parsed,
// checked against the registry and built; else one Content whose checked plan is built again
// (what every later visit to a scene costs). The counter "base" is the parse.
void LoadScene(benchmark::State& state, const fs::path& root, const std::string& scene,
               bool fresh) {
  const auto files = FilesOf(root, scene);
  const auto clips = ClipsOf(files, root);
  auto cached = std::make_shared<engine::Content>(root, AppRegistry());
  if (auto rt = NewRuntime(scene); !Load(*rt, cached, scene)) {
    return state.SkipWithError(FirstError(*rt).c_str());
  }
  double base = 0;
  bool loadFirst = true;
  for (auto _ : state) {
    auto rt = NewRuntime(scene);
    std::shared_ptr<engine::Content> content;
    auto timeLoad = [&] {
      const auto start = Clock::now();
      content = fresh ? std::make_shared<engine::Content>(root, AppRegistry()) : cached;
      Load(*rt, content, scene);
      return Seconds(Clock::now() - start);
    };
    double load = 0;
    if (loadFirst) {
      load = timeLoad();
      base += ParseSeconds(files, clips);
    } else {
      base += ParseSeconds(files, clips);
      load = timeLoad();
    }
    loadFirst = !loadFirst;
    state.SetIterationTime(load);
  }
  state.counters["base"] = benchmark::Counter(base, benchmark::Counter::kAvgIterations);
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["clips"] = static_cast<double>(clips.size());
}

// ---- the store -------------------------------------------------------------------------------

// The keys the app keeps: seventeen unlock flags (int) and three strings.
std::vector<std::string> IntKeys() {
  return std::vector<std::string>(cat::kSeedOrder.begin(), cat::kSeedOrder.end());
}
const std::array<std::string_view, 3> kStringKeys{
    cat::keys::kEjercicio, cat::keys::kTiempoDeEjecucion, cat::keys::kEjercicioTerminado};

void FillStore(engine::Prefs& prefs) {
  int n = 0;
  for (const auto& key : IntKeys()) prefs.SetInt(key, n++ % 2);
  for (auto key : kStringKeys) prefs.SetString(key, "abs");
  prefs.Commit();
}

// Prefs::GetInt of the unlock keys in turn, against std::unordered_map::find of the same keys.
void ReadStore(benchmark::State& state, engine::Prefs& prefs) {
  FillStore(prefs);
  const auto keys = IntKeys();
  std::vector<std::string_view> views(keys.begin(), keys.end());
  std::unordered_map<std::string, int> map;
  int n = 0;
  for (const auto& key : keys) map.emplace(key, n++ % 2);
  std::size_t i = 0, j = 0;
  Interleaved(
      state, 1000,
      [&] {
        benchmark::DoNotOptimize(prefs.GetInt(views[i]));
        if (++i == views.size()) i = 0;
      },
      [&] {
        auto it = map.find(keys[j]);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
        if (++j == keys.size()) j = 0;
      });
}

void ReadMemoryPrefs(benchmark::State& state) {
  engine::MemoryPrefs prefs;
  ReadStore(state, prefs);
}

void ReadSqlitePrefs(benchmark::State& state) {
  TempDir dir;
  engine::Log log;
  auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
  ReadStore(state, *prefs);
}

// One raw SQLite database set up as the store sets up its own: WAL, synchronous FULL, the same
// table, and prepared statements for one transaction of upserts.
class RawStore {
 public:
  explicit RawStore(const fs::path& file) {
    Check(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    Exec(
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
        "WITHOUT ROWID");
    Prepare("BEGIN IMMEDIATE", &begin_);
    Prepare(
        "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        &upsert_);
    Prepare("COMMIT", &commit_);
  }
  RawStore(const RawStore&) = delete;
  RawStore& operator=(const RawStore&) = delete;
  ~RawStore() {
    for (auto* s : {begin_, upsert_, commit_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }

  // Writes the int keys with `base + i` and the string keys with `text`, in one transaction.
  void Write(const std::vector<std::string>& intKeys, int base, const std::string& text) {
    Step(begin_);
    int i = 0;
    for (const auto& key : intKeys) {
      sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      sqlite3_bind_int(upsert_, 2, base + i++);
      Step(upsert_);
    }
    for (auto key : kStringKeys) {
      sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      sqlite3_bind_text64(upsert_, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
      Step(upsert_);
    }
    Step(commit_);
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw std::runtime_error(db_ ? sqlite3_errmsg(db_) : "sqlite");
  }
  void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }
  void Prepare(const char* sql, sqlite3_stmt** s) {
    Check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr));
  }
  void Step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
};

// SqlitePrefs::Commit of twenty dirty keys and the raw transaction of the same twenty upserts,
// taking turns in one loop so that both see the same disk. The manual time is the store's; the
// "raw" counter is the raw transaction's.
void CommitTwenty(benchmark::State& state) {
  TempDir storeDir, rawDir;
  engine::Log log;
  auto prefs = engine::SqlitePrefs::Open(storeDir.Path(), log, app::kWorkoutHistory);
  FillStore(*prefs);
  RawStore raw(rawDir.Path() / "prefs.sqlite3");
  const auto keys = IntKeys();
  raw.Write(keys, 0, "abs");
  double rawSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const std::string text = round % 2 ? "bicicleta" : "plancha";
    int i = 0;
    for (const auto& key : keys) prefs->SetInt(key, round + i++);
    for (auto key : kStringKeys) prefs->SetString(key, text);
    auto timeStore = [&] {
      const auto start = Clock::now();
      const bool ok = prefs->Commit();
      state.SetIterationTime(Seconds(Clock::now() - start));
      return ok;
    };
    auto timeRaw = [&] {
      const auto start = Clock::now();
      raw.Write(keys, round, text);
      rawSeconds += Seconds(Clock::now() - start);
    };
    bool ok = true;
    if (round % 2) {
      ok = timeStore();
      timeRaw();
    } else {
      timeRaw();
      ok = timeStore();
    }
    if (!ok) return state.SkipWithError("SqlitePrefs::Commit() failed");
  }
  state.counters["raw"] = benchmark::Counter(rawSeconds * 1e9, benchmark::Counter::kAvgIterations);
}

// SqlitePrefs::Commit of twenty dirty keys on a store that holds `stored` keys in all.
void CommitWithKeysStored(benchmark::State& state, std::size_t stored) {
  TempDir dir;
  engine::Log log;
  auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
  FillStore(*prefs);
  for (std::size_t i = 20; i < stored; ++i) prefs->SetInt("clave" + std::to_string(i), 1);
  prefs->Commit();
  const auto keys = IntKeys();
  int round = 0;
  for (auto _ : state) {
    ++round;
    int i = 0;
    for (const auto& key : keys) prefs->SetInt(key, round + i++);
    for (auto key : kStringKeys) prefs->SetString(key, round % 2 ? "bicicleta" : "plancha");
    const auto start = Clock::now();
    const bool ok = prefs->Commit();
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!ok) return state.SkipWithError("SqlitePrefs::Commit() failed");
  }
  state.counters["stored"] = static_cast<double>(stored);
}

// ---- start-up --------------------------------------------------------------------------------

// Registry, content, store, runtime, the start scene and its first frame, timed by hand; what
// is torn down afterwards is not.
void StartUp(benchmark::State& state, bool returning) {
  std::optional<TempDir> kept;
  if (returning) kept.emplace();
  for (auto _ : state) {
    std::optional<TempDir> fresh;
    if (!returning) fresh.emplace();
    const fs::path& data = returning ? kept->Path() : fresh->Path();
    const auto start = Clock::now();
    host::AppSetup setup;
    setup.content = options.content;
    setup.data = data;
    host::AppInstance app(std::move(setup));
    const std::string why = app.Start();
    app.GetRuntime().Tick(kFrame);
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!why.empty()) return state.SkipWithError(why.c_str());
  }
}

// Runs `argv` and waits for it; the wall time from the start until its output holds `marker`
// (until its end, when there is no marker), or -1 when it failed.
double RunProgram(const std::vector<std::string>& argv, std::string_view marker = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  char buffer[4096];
  std::string output;
  double seconds = -1;
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
    if (seconds < 0 && !marker.empty() && output.find(marker) != std::string::npos) {
      seconds = Seconds(Clock::now() - start);
    }
  }
  if (marker.empty()) seconds = Seconds(Clock::now() - start);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// What the terminal's screen starts with: the first frame has been run and shown.
constexpr std::string_view kScreenShown = "| == ";

// The app as a whole process, from exec until its first frame is on the screen (a script of one
// frame that then shows it), on an empty data folder or on the store a first run left,
// against a program that does nothing, in turns.
void StartUpProcess(benchmark::State& state, bool returning) {
  TempDir scratch;
  const fs::path script = scratch.Path() / "first-frame.script";
  std::ofstream(script) << "frames 1\nshow\n";
  std::optional<TempDir> kept;
  if (returning) kept.emplace();
  double base = 0;
  bool appFirst = true;
  for (auto _ : state) {
    std::optional<TempDir> fresh;
    if (!returning) fresh.emplace();
    const TempDir& data = returning ? *kept : *fresh;
    const std::vector<std::string> app{
        options.program.string(), "--content", options.content.string(), "--data",
        data.Path().string(),     "run",       script.string()};
    const std::vector<std::string> trivial{options.trivial.string()};
    double own = 0, none = 0;
    if (appFirst) {
      own = RunProgram(app, kScreenShown);
      none = RunProgram(trivial);
    } else {
      none = RunProgram(trivial);
      own = RunProgram(app, kScreenShown);
    }
    appFirst = !appFirst;
    if (own < 0 || none < 0) {
      return state.SkipWithError(own < 0 ? "the app's first frame failed" : "no trivial program");
    }
    state.SetIterationTime(own);
    base += none;
  }
  state.counters["base"] = benchmark::Counter(base, benchmark::Counter::kAvgIterations);
}

// ---- the progression, in a process of its own ------------------------------------------------

struct ChildRun {
  bench::ProgressionResult result;
  long peakKiB = 0;
};

// Runs this program again as a progression child of `workouts` workouts, so that its peak
// memory is the progression's alone.
ChildRun RunChild(int workouts) {
  ChildRun run;
  TempDir data;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  const std::string count = std::to_string(workouts);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    const std::string content = options.content.string();
    const std::string dataDir = data.Path().string();
    execl("/proc/self/exe", "entrena-bench", "--progression-child", count.c_str(), content.c_str(),
          dataDir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::istringstream line(out);
  line >> run.result.frames >> run.result.seconds >> run.result.cpuSeconds >> run.peakKiB >>
      run.result.workouts;
  std::getline(line >> std::ws, run.result.error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (run.result.error.empty()) run.result.error = "the progression child failed";
  }
  return run;
}

// The peak resident size of this process's own memory (VmHWM), in KiB. Not the ru_maxrss that
// the parent sees: that also counts the parent's pages the child had before it ran this
// program.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

int ProgressionChild(int argc, char** argv) {
  if (argc != 5) return 2;
  const auto result = bench::RunProgression(argv[3], argv[4], std::atoi(argv[2]));
  std::printf("%ld %.9f %.9f %ld %d %s\n", result.frames, result.seconds, result.cpuSeconds,
              PeakKiB(), result.workouts, result.error.c_str());
  return result.error.empty() ? 0 : 1;
}

// ---- instruction counts, in a process of its own under callgrind ------------------------------

// Frames counted of each scene, and of its bare loop.
constexpr int kCountedFrames = 200;
// The scene of the counted load, and the AR scene of the frame with extra objects.
constexpr std::size_t kCountedRows = 10000;
const std::string kArScene = "AbsAR";

// The limit of the ratio of a frame of a scene of this kind to its baseline; 0: none.
double FrameLimit(SceneKind kind) {
  switch (kind) {
    case SceneKind::AR:
      return 40;
    case SceneKind::Routine:
      return 10;
    case SceneKind::NoHooks:
      return 8;
    default:
      return 0;
  }
}
std::string BaselineOf(SceneKind kind) {
  return kind == SceneKind::NoHooks ? "empty loop" : "bare loop";
}
std::string FrameLabel(const std::string& name, const Scene& s) {
  return "frame " + name + Describe(s.kind) + " (" + std::to_string(s.hooks) + " hooks)";
}

// Run under callgrind: counts, as labelled sections, `kCountedFrames` frames of each of
// `scenes` and as many turns of its bare loop; the AR scene's frame with 10,000 extra UI
// objects and without; and the load of the 10,000-object scene against its files' parse. The
// set-up and the teardown of each are left out of the sections.
int InstructionsChild(const std::vector<std::string>& scenes) {
  if (!bench::UnderValgrind()) {
    std::fprintf(stderr, "entrena-bench: --instructions-child runs under callgrind only\n");
    return 2;
  }
  auto frames = [](const Scene& scene) {
    return [&scene] {
      for (int i = 0; i < kCountedFrames; ++i) scene.rt->Tick(kFrame);
    };
  };
  for (const auto& name : scenes) {
    const Scene scene = OpenScene(name);
    if (!scene.error.empty()) continue;
    const auto hooks = bench::MakeBareHooks(scene.hooks);
    const auto bare = BareLoop(hooks);
    for (int i = 0; i < 20; ++i) {
      scene.rt->Tick(kFrame);
      bare();
    }
    scene.Rewind();
    bench::CountInstructions("frame:" + name, frames(scene));
    bench::CountInstructions("bare:" + name, [&] {
      for (int i = 0; i < kCountedFrames; ++i) bare();
    });
  }
  {
    const Scene plain = OpenScene(kArScene);
    const Scene big = OpenScene(kArScene);
    if (plain.error.empty()) {
      AddUiObjects(*big.rt, kCountedRows);
      for (int i = 0; i < 20; ++i) {
        big.rt->Tick(kFrame);
        plain.rt->Tick(kFrame);
      }
      bench::CountInstructions("extra:" + kArScene, frames(big));
      bench::CountInstructions("plain:" + kArScene, frames(plain));
    }
  }
  const std::string rows = RowsScene(kCountedRows);
  const auto files = FilesOf(Generated().Path(), rows);
  const auto clips = ClipsOf(files, Generated().Path());
  auto rt = NewRuntime(rows);
  std::shared_ptr<engine::Content> content;
  bench::CountInstructions("load:rows", [&] {
    content = std::make_shared<engine::Content>(Generated().Path(), AppRegistry());
    Load(*rt, content, rows);
  });
  if (!rt->ActiveScene() || rt->ActiveScene()->Name() != rows) return 1;
  std::vector<json> documents;
  bench::CountInstructions("parse:rows", [&] {
    for (const auto& file : files) documents.push_back(json::parse(ReadFile(file)));
    for (const auto& clip : clips) {
      std::ifstream in(clip, std::ios::binary);
      char header[64];
      in.read(header, sizeof header);
      benchmark::DoNotOptimize(header);
    }
  });
  return 0;
}

// Runs this program under callgrind as an instruction-count child of `scenes`.
bench::CountRun CountInstructions(const std::vector<std::string>& scenes) {
  std::error_code ec;
  std::vector<std::string> args{fs::read_symlink("/proc/self/exe", ec).string(),
                                "--instructions-child",
                                "--content",
                                options.content.string(),
                                "--scratch",
                                options.scratch.string()};
  args.insert(args.end(), scenes.begin(), scenes.end());
  return bench::RunUnderCallgrind(args, options.scratch);
}

// ---- the table -------------------------------------------------------------------------------

struct Figure {
  double seconds = 0;  // per iteration
  std::map<std::string, double> counters;
};

// Keeps every run's figure (the median when repetitions are asked for) and prints as usual.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const std::string& name = run.run_name.function_name;
      run_.insert(name);
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      if (!median && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      Figure f;
      f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
      figures_[name] = f;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const Figure* Find(const std::string& name) const {
    auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }
  // Whether `name` ran at all, failed or not.
  bool WasRun(const std::string& name) const { return run_.count(name) != 0; }

 private:
  std::set<std::string> run_;
  std::map<std::string, Figure> figures_;
  std::set<std::string> medians_;
};

std::string Duration(double seconds) {
  char text[32];
  if (seconds < 1e-6) {
    std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  } else if (seconds < 1) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

std::string Number(double value, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct Row {
  std::string name, measured, baseline, ratio, limit, verdict;
};

class Table {
 public:
  // A measured figure against its baseline, both per operation, and the ratio's limit (0: none).
  void Compare(const std::string& name, const std::string& what, double measured,
               const std::string& baselineWhat, double baseline, double limit) {
    const double ratio = measured / baseline;
    rows_.push_back({name, Duration(measured) + " " + what, Duration(baseline) + " " + baselineWhat,
                     Number(ratio, "%.2fx"), limit > 0 ? Number(limit, "%.1fx") : "-",
                     limit <= 0       ? "info"
                     : ratio <= limit ? "ok"
                                      : "MISSED"});
    if (limit > 0 && ratio > limit) ++missed_;
  }
  // The same for two instruction counts, both per operation.
  void CompareCounts(const std::string& name, double measured, const std::string& baselineWhat,
                     double baseline, double limit) {
    const double ratio = measured / baseline;
    rows_.push_back({name, Number(measured, "%.0f instr"),
                     Number(baseline, "%.0f instr ") + baselineWhat, Number(ratio, "%.2fx"),
                     limit > 0 ? Number(limit, "%.1fx") : "-",
                     limit <= 0       ? "info"
                     : ratio <= limit ? "ok"
                                      : "MISSED"});
    if (limit > 0 && ratio > limit) ++missed_;
  }
  void Add(Row row) { rows_.push_back(std::move(row)); }
  void Missing(const std::string& name, const std::string& why) {
    rows_.push_back({name, why, "-", "-", "-", "NOT RUN"});
    ++missed_;
  }
  // A verdict row added by hand that missed its goal.
  void CountMissed() { ++missed_; }
  int Missed() const { return missed_; }

  void Print() const {
    std::array<std::size_t, 6> width{4, 8, 8, 5, 5, 7};
    auto cells = [](const Row& r) {
      return std::array<const std::string*, 6>{&r.name,  &r.measured, &r.baseline,
                                               &r.ratio, &r.limit,    &r.verdict};
    };
    const Row head{"name", "measured", "baseline", "ratio", "limit", "verdict"};
    for (const Row* r : Rows(head)) {
      auto c = cells(*r);
      for (std::size_t i = 0; i < c.size(); ++i) width[i] = std::max(width[i], c[i]->size());
    }
    auto line = [&](const Row& r) {
      auto c = cells(r);
      std::string out = "|";
      for (std::size_t i = 0; i < c.size(); ++i) {
        out += " " + *c[i] + std::string(width[i] - c[i]->size(), ' ') + " |";
      }
      std::printf("%s\n", out.c_str());
    };
    line(head);
    std::string rule = "|";
    for (auto w : width) rule += std::string(w + 2, '-') + "|";
    std::printf("%s\n", rule.c_str());
    for (const auto& r : rows_) line(r);
  }

 private:
  std::vector<const Row*> Rows(const Row& head) const {
    std::vector<const Row*> all{&head};
    for (const auto& r : rows_) all.push_back(&r);
    return all;
  }
  std::vector<Row> rows_;
  int missed_ = 0;
};

// A row of one interleaved benchmark: its time against its "base" counter.
void AddPair(Table& table, const Collector& results, const std::string& label,
             const std::string& name, const std::string& baselineWhat, double limit) {
  if (!results.WasRun(name)) return;  // filtered out
  const Figure* f = results.Find(name);
  if (!f || !f->counters.count("base")) return table.Missing(label, name + " failed");
  const double measured = f->counters.count("call") ? f->counters.at("call") : f->seconds;
  table.Compare(label, "", measured, baselineWhat, f->counters.at("base"), limit);
}

// Strips this program's own options from the arguments; false on a bad one.
bool TakeOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-instructions") {
      options.instructions = false;
    } else if ((arg == "--content" || arg == "--scratch") && i + 1 < argc) {
      (arg == "--content" ? options.content : options.scratch) = argv[++i];
    } else if (arg == "--content" || arg == "--scratch") {
      std::fprintf(stderr, "entrena-bench: %s needs a folder\n", argv[i]);
      return false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--progression-child") {
    return ProgressionChild(argc, argv);
  }
  if (!TakeOptions(argc, argv)) return 2;
  if (argc >= 2 && std::string_view(argv[1]) == "--instructions-child") {
    return InstructionsChild(std::vector<std::string>(argv + 2, argv + argc));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  engine::Content listing(options.content, AppRegistry());
  const std::vector<std::string> scenes = listing.SceneNames();
  std::map<std::string, Scene> opened;
  for (const auto& scene : scenes) {
    opened.emplace(scene, OpenScene(scene));
    benchmark::RegisterBenchmark(("Frame/" + scene).c_str(), FrameOf, scene)->UseManualTime();
  }
  // The frame against object count: the first AR scene with more UI objects.
  const std::string arScene = "AbsAR";
  const std::vector<std::size_t> counts{100, 1000, 10000};
  for (std::size_t n : counts) {
    benchmark::RegisterBenchmark(("FrameExtra/" + std::to_string(n)).c_str(), FrameWithExtraObjects,
                                 arScene, n)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("FrameFileHooks/" + std::to_string(n)).c_str(), FrameOfFileHooks,
                                 n)
        ->UseManualTime();
  }
  constexpr std::size_t kIdleHooks = 1000;
  benchmark::RegisterBenchmark("Frame/IdleHooks", FrameOfIdleHooks, kIdleHooks)->UseManualTime();
  // Each load is set up on a new runtime out of the timing, so these take a shorter measure.
  constexpr double kLoadMinTime = 0.25;
  for (const auto& scene : scenes) {
    for (bool fresh : {true, false}) {
      benchmark::RegisterBenchmark(((fresh ? "Load/" : "LoadCached/") + scene).c_str(), LoadScene,
                                   options.content, scene, fresh)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(kLoadMinTime);
    }
  }
  for (std::size_t n : counts) {
    benchmark::RegisterBenchmark(("LoadRows/" + std::to_string(n)).c_str(), LoadScene,
                                 Generated().Path(), RowsScene(n), true)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(kLoadMinTime);
  }
  benchmark::RegisterBenchmark("Store/GetInt/MemoryPrefs", ReadMemoryPrefs)->UseManualTime();
  benchmark::RegisterBenchmark("Store/GetInt/SqlitePrefs", ReadSqlitePrefs)->UseManualTime();
  benchmark::RegisterBenchmark("Store/Commit20", CommitTwenty)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(2);
  const std::vector<std::size_t> stored{20, 1000, 10000};
  for (std::size_t n : stored) {
    benchmark::RegisterBenchmark(("Store/CommitStored/" + std::to_string(n)).c_str(),
                                 CommitWithKeysStored, n)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(1);
  }
  benchmark::RegisterBenchmark("StartUp/FirstLaunch", StartUp, false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("StartUp/Returning", StartUp, true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  for (bool returning : {false, true}) {
    benchmark::RegisterBenchmark(returning ? "StartUp/ProcessReturning" : "StartUp/Process",
                                 StartUpProcess, returning)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(40)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }

  Collector results;
  benchmark::RunSpecifiedBenchmarks(&results);

  std::printf("\nprogression: %d five-minute workouts at 60 frames per second, headless...\n",
              kWorkouts);
  std::fflush(stdout);
  const ChildRun run = RunChild(kWorkouts);
  std::printf("timer drift: two 15-minute workouts...\n");
  std::fflush(stdout);
  const bench::DriftRun jittery = bench::RunTimerDrift(true);
  const bench::DriftRun steady = bench::RunTimerDrift(false);
  std::vector<std::string> counted;
  for (const auto& [scene, s] : opened) {
    if (s.error.empty() && FrameLimit(s.kind) > 0) counted.push_back(scene);
  }
  bench::CountRun instructions;
  if (options.instructions) {
    std::printf(
        "instructions: the frames of %zu scenes and the %zu-object load, under callgrind...\n",
        counted.size(), kCountedRows);
    std::fflush(stdout);
    instructions = CountInstructions(counted);
  }

  // The goals: a frame's ratio by what the scene is, against the bare loop of its hook count.
  Table table;
  for (const auto& scene : scenes) {
    const Scene& s = opened.at(scene);
    AddPair(table, results, FrameLabel(scene, s), "Frame/" + scene, BaselineOf(s.kind),
            FrameLimit(s.kind));
  }
  AddPair(table, results, "frame " + arScene + ", 10000 extra UI objects, vs without",
          "FrameExtra/10000", "without", 1.1);
  AddPair(table, results, "frame of 10000 hooks from a scene file", "FrameFileHooks/10000",
          "bare loop", 3);
  AddPair(table, results, "frame of 1000 idle hooks (code scene)", "Frame/IdleHooks", "bare loop",
          3);
  for (const auto& scene : scenes) {
    AddPair(table, results, "load " + scene + " (fresh Content)", "Load/" + scene, "parse+clips",
            2.5);
  }
  AddPair(table, results, "load of 10000 UI objects (fresh Content), vs its parse",
          "LoadRows/10000", "parse+clips", 3);
  for (const auto& scene : scenes) {
    AddPair(table, results, "load " + scene + " (cached plan)", "LoadCached/" + scene,
            "parse+clips", 0);
  }
  AddPair(table, results, "store read, MemoryPrefs::GetInt", "Store/GetInt/MemoryPrefs",
          "unordered_map", 2);
  AddPair(table, results, "store read, SqlitePrefs::GetInt", "Store/GetInt/SqlitePrefs",
          "unordered_map", 2);
  if (const Figure* f = results.Find("Store/Commit20"); f && f->counters.count("raw")) {
    table.Compare("commit 20 dirty keys, SqlitePrefs::Commit vs raw SQLite", "", f->seconds, "",
                  f->counters.at("raw") * 1e-9, 1.2);
  } else if (results.WasRun("Store/Commit20")) {
    table.Missing("commit 20 dirty keys, SqlitePrefs::Commit", "Store/Commit20 failed");
  }
  AddPair(table, results, "whole-process start-up to the first frame, first launch",
          "StartUp/Process", "trivial program", 3);
  AddPair(table, results, "whole-process start-up to the first frame, returning",
          "StartUp/ProcessReturning", "trivial program", 0);
  if (!run.result.error.empty() || run.result.workouts != kWorkouts) {
    table.Missing("progression, 16 workouts", run.result.error);
  } else {
    constexpr double kGoalMiB = 16;
    // Processor time per frame, against a routine frame measured alone in this run (the mean
    // of the routine scenes' frame rows, timer running): what the progression adds to its
    // frames (sixteen loads, the presses, 43 commits) must stay within 5x of them (the 6 M
    // frames/s this goal was first given as were 5x a routine frame of then). The store's
    // commits wait for the disk (its fsync), which the commit row measures; the wall-clock
    // figure follows as information.
    constexpr double kLimit = 5;
    double routineFrame = 0;
    int routineRows = 0;
    for (const auto& scene : scenes) {
      const Figure* f = results.Find("Frame/" + scene);
      if (f && opened.at(scene).kind == SceneKind::Routine) {
        routineFrame += f->counters.count("call") ? f->counters.at("call") : f->seconds;
        ++routineRows;
      }
    }
    const double perFrame = run.result.cpuSeconds / static_cast<double>(run.result.frames);
    const double wallFps = static_cast<double>(run.result.frames) / run.result.seconds;
    const double peak = static_cast<double>(run.peakKiB) / 1024;
    const std::string what = "progression, 16 x 5 min at 60 Hz (" +
                             std::to_string(run.result.frames) + " frames), headless";
    bool ok = peak <= kGoalMiB;
    if (routineRows > 0) {
      table.Compare(what + ", processor time per frame", "", perFrame, "routine frame alone",
                    routineFrame / routineRows, kLimit);
    } else {
      table.Add({what + ", processor time per frame", Duration(perFrame), "-", "-", "-",
                 "info (no routine frame rows run)"});
    }
    table.Add({what + ", peak memory (VmHWM)", Number(peak, "%.1f MiB"),
               Number(kGoalMiB, "%.0f MiB (goal)"), Number(peak / kGoalMiB, "%.2fx"), "1.0x",
               peak <= kGoalMiB ? "ok" : "MISSED"});
    if (!ok) table.CountMissed();
    table.Add({what + ", frames/s of wall time", Number(wallFps, "%.0f frames/s"), "-", "-", "-",
               "info"});
  }
  // The timer's drift, as a share of the frame it finished on; it must stay within that frame.
  for (const auto* d : {&jittery, &steady}) {
    const double share = std::fabs(d->Drift()) / d->lastFrame;
    const bool ok = d->onTime && share < 1;
    table.Add({std::string("timer drift over 15 min, ") +
                   (d == &jittery ? "jittery frames" : "steady 60 Hz"),
               Number(std::fabs(d->Drift()) * 1e6, "%.1f us") + (d->onTime ? "" : ", late"),
               Duration(d->lastFrame) + " (its last frame)", Number(share, "%.5fx"), "1.0x",
               ok ? "ok" : "MISSED"});
    if (!ok) table.CountMissed();
  }
  // The same work in instructions, which other work on the machine cannot disturb. The load
  // against its parse and the frame with extra objects against without compare like work, so
  // they hold the same limits. A frame against its bare loop does not: a bare loop's virtual
  // calls take more time per instruction than a frame's work, so in instructions those ratios
  // are up to three and a half times their ratios in time; they are shown as information, and
  // the verdict is the time row's.
  if (options.instructions) {
    auto count = [&](const std::string& label) {
      auto it = instructions.counts.find(label);
      return it == instructions.counts.end() ? -1.0 : it->second;
    };
    auto compare = [&](const std::string& name, const std::string& measured,
                       const std::string& baselineWhat, const std::string& baseline, double per,
                       double limit) {
      const double m = count(measured);
      const double b = count(baseline);
      if (m < 0 || b <= 0) {
        return table.Missing(name, instructions.error.empty() ? "not counted" : instructions.error);
      }
      table.CompareCounts(name, m / per, baselineWhat, b / per, limit);
    };
    for (const auto& scene : counted) {
      const Scene& s = opened.at(scene);
      compare("instructions: " + FrameLabel(scene, s), "frame:" + scene, BaselineOf(s.kind),
              "bare:" + scene, kCountedFrames, 0);
    }
    compare("instructions: frame " + kArScene + ", " + std::to_string(kCountedRows) +
                " extra UI objects, vs without",
            "extra:" + kArScene, "without", "plain:" + kArScene, kCountedFrames, 1.1);
    compare("instructions: load of " + std::to_string(kCountedRows) +
                " UI objects (fresh Content), vs its parse",
            "load:rows", "parse+clips", "parse:rows", 1, 3);
  }
  // Information: the cost against the scene's size, and start-up inside the process.
  for (std::size_t n : counts) {
    AddPair(table, results,
            "scaling: frame " + arScene + " with " + std::to_string(n) + " extra UI objects",
            "FrameExtra/" + std::to_string(n), "without", 0);
  }
  for (std::size_t n : counts) {
    AddPair(table, results, "scaling: frame of " + std::to_string(n) + " hooks from a file",
            "FrameFileHooks/" + std::to_string(n), "bare loop", 0);
  }
  for (std::size_t n : counts) {
    AddPair(table, results, "scaling: load of " + std::to_string(n) + " UI objects (fresh)",
            "LoadRows/" + std::to_string(n), "parse+clips", 0);
  }
  for (std::size_t n : stored) {
    const std::string name = "Store/CommitStored/" + std::to_string(n);
    if (const Figure* f = results.Find(name)) {
      table.Add({"scaling: commit 20 dirty keys, " + std::to_string(n) + " keys stored",
                 Duration(f->seconds), "-", "-", "-", "info"});
    }
  }
  for (const char* name : {"StartUp/FirstLaunch", "StartUp/Returning"}) {
    const std::string label =
        std::string("start-up inside the process, ") +
        (std::string_view(name) == "StartUp/FirstLaunch" ? "first launch (empty folder)"
                                                         : "returning (existing store)");
    if (const Figure* f = results.Find(name)) {
      table.Add({label, Duration(f->seconds), "-", "-", "-", "info"});
    } else if (results.WasRun(name)) {
      table.Missing(label, std::string(name) + " failed");
    }
  }
  std::printf("\n");
  table.Print();
  std::printf("\n%d verdict(s) not ok\n", table.Missed());
  benchmark::Shutdown();
  return table.Missed() == 0 ? 0 : 1;
}
