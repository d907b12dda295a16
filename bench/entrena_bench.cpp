// entrena-bench: what the runtime costs, each figure measured next to the least the same work
// could cost, in one run, and a table of the ratios against their limits at the end.
//
//   entrena-bench [--content DIR] [--scratch DIR] [Google Benchmark flags]
//
// --content: the content folder (default: the source tree's). --scratch: where store files are
// made (default: the system's temporary folder); store figures depend on its disk.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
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

#include "app/components.hpp"
#include "app/state/catalogue.hpp"
#include "bench/bare_hooks.hpp"
#include "bench/progression.hpp"
#include "engine/content/scene_file.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "hosts/common/app_instance.hpp"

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
};
Options options;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The registry of every app component, made once for the whole run.
const engine::Registry& AppRegistry() {
  static const engine::Registry* registry = [] {
    auto* r = new engine::Registry;
    app::RegisterAppComponents(*r);
    return r;
  }();
  return *registry;
}

// A new empty folder under the scratch folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (options.scratch / "entrena-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + pattern);
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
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

void FrameOf(benchmark::State& state, const std::string& scene) {
  auto content = std::make_shared<engine::Content>(options.content, AppRegistry());
  auto rt = NewRuntime(scene);
  if (!Load(*rt, content, scene)) return state.SkipWithError(FirstError(*rt).c_str());
  // Past the first frames: first-frame hooks done, components that do not want frames gone.
  for (int i = 0; i < 10; ++i) rt->Tick(kFrame);
  if (!rt->ActiveScene() || rt->ActiveScene()->Name() != scene) {
    return state.SkipWithError(FirstError(*rt).c_str());
  }
  const std::size_t hooks = FrameHookCount(*rt);
  const std::size_t lines = rt->GetLog().Lines().size();
  for (auto _ : state) rt->Tick(kFrame);
  state.counters["hooks"] = static_cast<double>(hooks);
  state.counters["lines"] = benchmark::Counter(
      static_cast<double>(rt->GetLog().Lines().size() - lines), benchmark::Counter::kAvgIterations);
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
  for (auto _ : state) rt.Tick(kFrame);
  state.counters["hooks"] = static_cast<double>(hooks);
}

void BareHooks(benchmark::State& state, std::size_t count) {
  auto hooks = bench::MakeBareHooks(count);
  benchmark::DoNotOptimize(hooks.data());
  for (auto _ : state) {
    for (const auto& hook : hooks) hook->OnFrame();
    benchmark::ClobberMemory();
  }
  state.counters["hooks"] = static_cast<double>(count);
}

// ---- loading each scene ----------------------------------------------------------------------

// A fresh Content each time: the files are read, parsed, checked and built.
void LoadFresh(benchmark::State& state, const std::string& scene) {
  for (auto _ : state) {
    auto rt = NewRuntime(scene);
    const auto start = Clock::now();
    auto content = std::make_shared<engine::Content>(options.content, AppRegistry());
    const bool loaded = Load(*rt, content, scene);
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!loaded) return state.SkipWithError(FirstError(*rt).c_str());
  }
}

// One Content for every load: its checked plan is built again into a new runtime.
void LoadCached(benchmark::State& state, const std::string& scene) {
  auto content = std::make_shared<engine::Content>(options.content, AppRegistry());
  if (auto rt = NewRuntime(scene); !Load(*rt, content, scene)) {
    return state.SkipWithError(FirstError(*rt).c_str());
  }
  for (auto _ : state) {
    auto rt = NewRuntime(scene);
    const auto start = Clock::now();
    Load(*rt, content, scene);
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
}

// The whole file, read in one go.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(fs::file_size(path), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// The templates that the objects of `list` are instances of, and theirs in turn.
void CollectTemplates(const json& list, std::set<std::string>& names) {
  if (!list.is_array()) return;
  for (const auto& object : list) {
    if (!object.is_object()) continue;
    if (auto t = object.find("template"); t != object.end() && t->is_string()) {
      const std::string name = t->get<std::string>();
      if (names.insert(name).second) {
        json file = json::parse(ReadFile(options.content / "templates" / (name + ".json")));
        CollectTemplates(json::array({file}), names);
      }
    }
    if (auto children = object.find("children"); children != object.end()) {
      CollectTemplates(*children, names);
    }
  }
}

// The files a scene is made of: its own and those of the templates it uses, each once.
std::vector<fs::path> FilesOf(const std::string& scene) {
  const fs::path file = options.content / "scenes" / (scene + ".json");
  std::set<std::string> templates;
  json document = json::parse(ReadFile(file));
  if (auto objects = document.find("objects"); objects != document.end()) {
    CollectTemplates(*objects, templates);
  }
  std::vector<fs::path> files{file};
  for (const auto& name : templates) {
    files.push_back(options.content / "templates" / (name + ".json"));
  }
  return files;
}

// The same files read and parsed by nlohmann::json, and nothing else.
void ParseJson(benchmark::State& state, const std::string& scene) {
  const auto files = FilesOf(scene);
  for (auto _ : state) {
    for (const auto& file : files) {
      json document = json::parse(ReadFile(file));
      benchmark::DoNotOptimize(document);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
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

void ReadStore(benchmark::State& state, engine::Prefs& prefs) {
  FillStore(prefs);
  const auto keys = IntKeys();
  std::vector<std::string_view> views(keys.begin(), keys.end());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prefs.GetInt(views[i]));
    if (++i == views.size()) i = 0;
  }
}

void ReadMemoryPrefs(benchmark::State& state) {
  engine::MemoryPrefs prefs;
  ReadStore(state, prefs);
}

void ReadSqlitePrefs(benchmark::State& state) {
  TempDir dir;
  engine::Log log;
  auto prefs = engine::SqlitePrefs::Open(dir.Path(), log);
  ReadStore(state, *prefs);
}

void ReadUnorderedMap(benchmark::State& state) {
  const auto keys = IntKeys();
  std::unordered_map<std::string, int> map;
  int n = 0;
  for (const auto& key : keys) map.emplace(key, n++ % 2);
  std::size_t i = 0;
  for (auto _ : state) {
    auto it = map.find(keys[i]);
    benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
    if (++i == keys.size()) i = 0;
  }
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
  auto prefs = engine::SqlitePrefs::Open(storeDir.Path(), log);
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
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peakKiB = usage.ru_maxrss;
  std::istringstream line(out);
  line >> run.result.frames >> run.result.seconds >> run.result.workouts;
  std::getline(line >> std::ws, run.result.error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (run.result.error.empty()) run.result.error = "the progression child failed";
  }
  return run;
}

int ProgressionChild(int argc, char** argv) {
  if (argc != 5) return 2;
  const auto result = bench::RunProgression(argv[3], argv[4], std::atoi(argv[2]));
  std::printf("%ld %.9f %d %s\n", result.frames, result.seconds, result.workouts,
              result.error.c_str());
  return result.error.empty() ? 0 : 1;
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
  void Add(Row row) { rows_.push_back(std::move(row)); }
  void Missing(const std::string& name, const std::string& why) {
    rows_.push_back({name, why, "-", "-", "-", "NOT RUN"});
  }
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

void AddPair(Table& table, const Collector& results, const std::string& label,
             const std::string& measuredName, const std::string& what,
             const std::string& baselineName, const std::string& baselineWhat, double limit) {
  const Figure* m = results.Find(measuredName);
  const Figure* b = results.Find(baselineName);
  if (!results.WasRun(measuredName) && !results.WasRun(baselineName)) return;  // filtered out
  if (!m || !b) {
    return table.Missing(label, !m ? measuredName + " failed" : baselineName + " failed");
  }
  table.Compare(label, what, m->seconds, baselineWhat, b->seconds, limit);
}

// Strips this program's own options from the arguments; false on a bad one.
bool TakeOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--content" || arg == "--scratch") && i + 1 < argc) {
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  engine::Content listing(options.content, AppRegistry());
  const std::vector<std::string> scenes = listing.SceneNames();
  std::map<std::string, std::size_t> hooksOf;
  for (const auto& scene : scenes) {
    // The bare loop makes as many calls as the scene's frame does, counted the same way.
    auto content = std::make_shared<engine::Content>(options.content, AppRegistry());
    auto rt = NewRuntime(scene);
    std::size_t hooks = 0;
    if (Load(*rt, content, scene)) {
      for (int i = 0; i < 10; ++i) rt->Tick(kFrame);
      hooks = FrameHookCount(*rt);
    }
    hooksOf[scene] = hooks;
    benchmark::RegisterBenchmark(("Frame/" + scene).c_str(), FrameOf, scene);
    benchmark::RegisterBenchmark(("BareHooks/" + scene).c_str(), BareHooks, hooks);
  }
  constexpr std::size_t kIdleHooks = 1000;
  // Close to its limit, so the median of a few runs is reported.
  benchmark::RegisterBenchmark("Frame/IdleHooks", FrameOfIdleHooks, kIdleHooks)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("BareHooks/IdleHooks", BareHooks, kIdleHooks)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  // Each load is set up on a new runtime out of the timing, so these take a shorter measure.
  constexpr double kLoadMinTime = 0.25;
  for (const auto& scene : scenes) {
    benchmark::RegisterBenchmark(("Load/" + scene).c_str(), LoadFresh, scene)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(kLoadMinTime);
    benchmark::RegisterBenchmark(("LoadCached/" + scene).c_str(), LoadCached, scene)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(kLoadMinTime);
    benchmark::RegisterBenchmark(("ParseJson/" + scene).c_str(), ParseJson, scene)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(kLoadMinTime);
  }
  benchmark::RegisterBenchmark("Store/GetInt/MemoryPrefs", ReadMemoryPrefs);
  benchmark::RegisterBenchmark("Store/GetInt/SqlitePrefs", ReadSqlitePrefs);
  benchmark::RegisterBenchmark("Store/UnorderedMap", ReadUnorderedMap);
  benchmark::RegisterBenchmark("Store/Commit20", CommitTwenty)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(2);
  benchmark::RegisterBenchmark("StartUp/FirstLaunch", StartUp, false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("StartUp/Returning", StartUp, true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);

  Collector results;
  benchmark::RunSpecifiedBenchmarks(&results);

  std::printf("\nprogression: %d five-minute workouts at 60 frames per second, headless...\n",
              kWorkouts);
  std::fflush(stdout);
  const ChildRun idle = RunChild(0);
  const ChildRun run = RunChild(kWorkouts);

  Table table;
  for (const auto& scene : scenes) {
    const std::string hooks = std::to_string(hooksOf[scene]) + " hooks";
    AddPair(table, results, "frame " + scene + " (" + hooks + ")", "Frame/" + scene, "",
            "BareHooks/" + scene, "", 3);
  }
  AddPair(table, results,
          "frame of " + std::to_string(kIdleHooks) + " idle hooks (code scene, per-hook cost)",
          "Frame/IdleHooks", "", "BareHooks/IdleHooks", "", 3);
  for (const auto& scene : scenes) {
    AddPair(table, results, "load " + scene + " (fresh Content)", "Load/" + scene, "",
            "ParseJson/" + scene, "", 3);
    AddPair(table, results, "load " + scene + " (cached plan)", "LoadCached/" + scene, "",
            "ParseJson/" + scene, "", 3);
  }
  AddPair(table, results, "store read, MemoryPrefs::GetInt", "Store/GetInt/MemoryPrefs", "",
          "Store/UnorderedMap", "", 2);
  AddPair(table, results, "store read, SqlitePrefs::GetInt", "Store/GetInt/SqlitePrefs", "",
          "Store/UnorderedMap", "", 2);
  if (const Figure* f = results.Find("Store/Commit20"); f && f->counters.count("raw")) {
    table.Compare("commit 20 dirty keys, SqlitePrefs::Commit vs raw SQLite", "", f->seconds, "",
                  f->counters.at("raw") * 1e-9, 1.2);
  } else if (results.WasRun("Store/Commit20")) {
    table.Missing("commit 20 dirty keys, SqlitePrefs::Commit", "Store/Commit20 failed");
  }
  if (!run.result.error.empty() || run.result.workouts != kWorkouts) {
    table.Missing("progression, 16 workouts", run.result.error);
  } else {
    const double fps = static_cast<double>(run.result.frames) / run.result.seconds;
    // Against a phone's frame budget: the share of a 60 Hz frame that one frame takes.
    table.Add(
        {"progression, 16 x 5 min at 60 Hz (" + std::to_string(run.result.frames) + " frames)",
         Number(fps, "%.0f frames/s"), "60 frames/s (real time)", Number(60 / fps, "%.5fx"), "1.0x",
         60 / fps <= 1 ? "ok" : "MISSED"});
    const double peak = static_cast<double>(run.peakKiB) / 1024;
    const double idlePeak = static_cast<double>(idle.peakKiB) / 1024;
    table.Add({"progression, peak memory (ru_maxrss)", Number(peak, "%.1f MiB"),
               Number(idlePeak, "%.1f MiB (start scene only)"), Number(peak / idlePeak, "%.2fx"),
               "-", "info"});
  }
  for (const char* name : {"StartUp/FirstLaunch", "StartUp/Returning"}) {
    const std::string label =
        std::string("start-up to the first frame, ") +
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
  std::printf("\n%d ratio(s) over the limit\n", table.Missed());
  benchmark::Shutdown();
  return 0;
}
