#include "hosts/cli/session.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <istream>
#include <ostream>
#include <set>
#include <thread>

#include "app/components.hpp"
#include "engine/core/paths.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "engine/xr/xr.hpp"
#include "hosts/cli/field_value.hpp"
#include "hosts/cli/script.hpp"

namespace cli {

namespace {

using Kind = Outcome::Kind;

constexpr double kPositionTolerance = 1e-3;
constexpr double kFillTolerance = 1e-4;
constexpr double kMaxPlayFrame = 0.25;   // longer gaps are run as several frames
constexpr double kMinPlayFrame = 0.001;  // shorter ones wait for the next catch-up
constexpr double kWaitStep = 1.0 / 30.0;
constexpr std::size_t kLiveLineBytes =
    76;  // wider lines wrap, and a wrapped line cannot be redrawn
constexpr double kMaxWaitFrames = 1e8;
constexpr std::size_t kLogLinesShown = 5;
constexpr int kExitInterrupted = 130;

volatile std::sig_atomic_t stopRequested = 0;

Outcome Ok() { return {}; }
Outcome Fail(std::string message) { return {Kind::Failed, std::move(message)}; }
Outcome Error(std::string message) { return {Kind::Error, std::move(message)}; }

// A word as a script would write it, quoted only when it has to be.
std::string Word(const std::string& word) {
  const bool plain =
      !word.empty() && word[0] != '#' && word.find_first_of(" \t\"\\\n") == std::string::npos;
  return plain ? word : Quote(word);
}

std::string Got(const std::string& expected, const std::string& got) {
  return "expected " + expected + ", got " + got;
}

std::string NotANumber(const std::string& what, const std::string& word) {
  return what + " must be a number, not " + Quote(word);
}

std::string ShowPref(const engine::PrefValue* value) {
  if (!value) return "nothing";
  if (const int* n = std::get_if<int>(value)) return std::to_string(*n);
  return Quote(std::get<std::string>(*value));
}

std::optional<engine::TouchPhase> ParsePhase(const std::string& word) {
  static const std::pair<const char*, engine::TouchPhase> kPhases[] = {
      {"began", engine::TouchPhase::Began},
      {"moved", engine::TouchPhase::Moved},
      {"stationary", engine::TouchPhase::Stationary},
      {"ended", engine::TouchPhase::Ended},
      {"canceled", engine::TouchPhase::Canceled}};
  for (const auto& [name, phase] : kPhases) {
    if (word == name) return phase;
  }
  return std::nullopt;
}

}  // namespace

double SteadyClock::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void RequestStop() { stopRequested = 1; }
bool StopRequested() { return stopRequested != 0; }

// ---- setting up ----------------------------------------------------------------------------

Session::Session(const SessionSetup& setup, std::ostream& out) : out_(out) {
  app::RegisterAppComponents(registry_);
  content_ = std::make_shared<engine::Content>(setup.content, registry_);
  auto prefs = engine::SqlitePrefs::Open(setup.data, storeLog_);
  runtime_ = std::make_unique<engine::Runtime>(registry_, std::move(prefs));
  engine::Runtime& rt = *runtime_;
  rt.GetLog().SetSink([this](const std::string& line) { out_ << line << std::endl; });
  // What the store said while opening belongs to this run's log, and so does what it says later.
  for (const auto& line : storeLog_.Lines()) rt.GetLog().Write(line);
  storeLog_.Clear();
  storeLog_.SetSink([this](const std::string& line) { runtime_->GetLog().Write(line); });
  rt.SetSceneSource(content_);
  auto& paths = rt.Shared<engine::Paths>();
  paths.content = setup.content;
  paths.shipped = setup.shipped;
  paths.data = setup.data;
}

Session::~Session() {
  // The store commits once more while the runtime goes; by then its log is gone.
  storeLog_.SetSink([this](const std::string& line) { out_ << line << std::endl; });
  runtime_.reset();
}

// ---- the command table ---------------------------------------------------------------------

const std::vector<Session::CommandInfo>& Session::Commands() {
  static const std::vector<CommandInfo> kCommands = {
      {"start", 1, 1, "start SCENE", &Session::DoStart, false},
      {"dt", 1, 1, "dt SECONDS", &Session::DoDt, false},
      {"screen", 2, 2, "screen W H", &Session::DoScreen, false},
      {"pref", 3, 3, "pref int KEY N | pref string KEY TEXT", &Session::DoPref, false},
      {"frames", 1, 1, "frames N", &Session::DoFrames, true},
      {"wait", 1, 1, "wait SECONDS", &Session::DoWait, true},
      {"press", 1, 1, "press PATH", &Session::DoPress, true},
      {"type", 2, 2, "type PATH TEXT", &Session::DoType, true},
      {"call", 3, 4, "call PATH TYPE METHOD [ARG]", &Session::DoCall, true},
      {"touch", 2, 4, "touch N PHASE [X Y]", &Session::DoTouch, true},
      {"plane", 1, 1, "plane HEIGHT", &Session::DoPlane, true},
      {"noplanes", 0, 0, "noplanes", &Session::DoNoPlanes, true},
      {"expect", 1, 5, "expect WHAT ...", &Session::DoExpect, true},
      {"show", 0, 0, "show", &Session::DoShow, true},
      {"prefs", 0, 0, "prefs", &Session::DoPrefs, true},
  };
  return kCommands;
}

Outcome Session::Execute(const Words& words) {
  if (words.empty()) return Ok();
  const auto& commands = Commands();
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const CommandInfo& c) { return words[0] == c.name; });
  if (it == commands.end()) return Error("unknown command " + Quote(words[0]));
  const std::size_t args = words.size() - 1;
  if (args < it->minArgs || args > it->maxArgs) {
    return Error("wrong number of arguments; usage: " + std::string(it->usage));
  }
  if (it->needsScene) {
    if (Outcome o = Start(); o.kind != Kind::Ok) return o;
  }
  return (this->*(it->handler))(words);
}

// ---- frames and scenes ---------------------------------------------------------------------

void Session::Frame(double dt) {
  runtime_->Tick(static_cast<float>(dt));
  runtime_->Shared<engine::Touches>().Advance();
  seconds_ += dt;
}

void Session::Frames(long count) {
  for (long i = 0; i < count && !StopRequested(); ++i) Frame(dt_);
}

Outcome Session::Start() {
  if (started_) return Ok();
  std::vector<std::string> errors;
  const std::string scene = content_->StartScene(&errors);
  if (scene.empty()) {
    return Error(errors.empty() ? "app.json names no start scene" : errors.front());
  }
  return Load(scene);
}

Outcome Session::Load(const std::string& scene) {
  engine::Runtime& rt = *runtime_;
  if (!content_->HasScene(scene)) {
    return Error("there is no scene " + Quote(scene) + " in " +
                 Quote((content_->Root() / "scenes").string()));
  }
  // Scene handles only grow, so a newer one means the load happened.
  int newest = 0;
  for (const auto& s : rt.LoadedScenes()) newest = std::max(newest, s->Handle());
  const std::size_t logged = rt.GetLog().Written();
  rt.LoadScene(scene);
  rt.ApplyPendingLoads();
  started_ = true;
  for (const auto& s : rt.LoadedScenes()) {
    if (s->Handle() > newest) return Ok();
  }
  const auto& lines = rt.GetLog().Lines();
  std::string why = "see the log";
  for (std::size_t i = logged - std::min(logged, rt.GetLog().Dropped()); i < lines.size(); ++i) {
    if (lines[i].rfind("error: ", 0) == 0) {
      why = lines[i].substr(7);
      break;
    }
  }
  return Error("scene " + Quote(scene) + " did not load: " + why);
}

// ---- commands ------------------------------------------------------------------------------

Outcome Session::DoStart(const Words& w) { return Load(w[1]); }

Outcome Session::DoDt(const Words& w) {
  const auto dt = ParseNumber(w[1]);
  if (!dt || *dt <= 0) return Error("dt must be a positive number of seconds, not " + Quote(w[1]));
  dt_ = *dt;
  return Ok();
}

Outcome Session::DoScreen(const Words& w) {
  const auto width = ParseInt(w[1]);
  const auto height = ParseInt(w[2]);
  if (!width || !height || *width <= 0 || *height <= 0) {
    return Error("screen needs a width and a height in whole pixels above 0");
  }
  auto& screen = runtime_->Shared<engine::Screen>();
  screen.width = *width;
  screen.height = *height;
  return Ok();
}

Outcome Session::DoPref(const Words& w) {
  engine::Prefs& prefs = runtime_->GetPrefs();
  const std::string& key = w[2];
  if (w[1] == "int") {
    const auto n = ParseInt(w[3]);
    if (!n) return Error("pref int needs a whole number, not " + Quote(w[3]));
    runtime_->Input("pref", [&] { prefs.SetInt(key, *n); });
    return Ok();
  }
  if (w[1] == "string") {
    runtime_->Input("pref", [&] { prefs.SetString(key, w[3]); });
    return Ok();
  }
  return Error("usage: pref int KEY N | pref string KEY TEXT");
}

Outcome Session::DoFrames(const Words& w) {
  const auto n = ParseInt(w[1]);
  if (!n || *n < 0) return Error("frames needs a whole number of frames, not " + Quote(w[1]));
  Frames(*n);
  return Ok();
}

Outcome Session::DoWait(const Words& w) {
  const auto seconds = ParseNumber(w[1]);
  if (!seconds || *seconds < 0) {
    return Error("wait needs a number of seconds, not " + Quote(w[1]));
  }
  if (*seconds / dt_ > kMaxWaitFrames) return Error("wait " + w[1] + " is too many frames");
  Frames(WaitFrames(*seconds, dt_));
  return Ok();
}

Outcome Session::PressObject(engine::Object* object, const std::string& path) {
  const std::string expected = "an active button at " + Quote(path);
  if (!object) return Fail(Got(expected, "no object"));
  if (!object->ActiveInHierarchy()) return Fail(Got(expected, "an inactive object"));
  auto* button = object->GetComponent<engine::Button>();
  if (!button) return Fail(Got(expected, "an object without a Button"));
  if (!button->Enabled()) return Fail(Got(expected, "a disabled Button"));
  runtime_->Input("press", [button] { button->Click(); });
  return Ok();
}

Outcome Session::DoPress(const Words& w) { return PressObject(runtime_->FindPath(w[1]), w[1]); }

Outcome Session::DoType(const Words& w) {
  engine::Object* object = runtime_->FindPath(w[1]);
  const std::string expected = "an active input field at " + Quote(w[1]);
  if (!object) return Fail(Got(expected, "no object"));
  if (!object->ActiveInHierarchy()) return Fail(Got(expected, "an inactive object"));
  auto* field = object->GetComponent<engine::InputField>();
  if (!field) return Fail(Got(expected, "an object without an InputField"));
  if (!field->Enabled()) return Fail(Got(expected, "a disabled InputField"));
  const std::string& text = w[2];
  runtime_->Input("type", [field, &text] { field->Type(text); });
  return Ok();
}

Outcome Session::DoCall(const Words& w) {
  const engine::ComponentType* type = registry_.Find(w[2]);
  if (!type) return Error("there is no component type " + Quote(w[2]));
  const engine::MethodInfo* method = type->FindMethod(w[3]);
  if (!method) return Error(type->name + " has no bindable method " + Quote(w[3]));
  const std::string name = type->name + "." + method->name;
  engine::MethodArg arg;
  const bool given = w.size() == 5;
  switch (method->arg) {
    case engine::ArgKind::None:
      if (given) return Error(name + " takes no argument");
      break;
    case engine::ArgKind::String:
      arg = given ? w[4] : std::string();
      break;
    case engine::ArgKind::Int: {
      const auto n = given ? ParseInt(w[4]) : std::nullopt;
      if (!n) return Error(name + " takes a whole number");
      arg = *n;
      break;
    }
    case engine::ArgKind::Float: {
      const auto n = given ? ParseNumber(w[4]) : std::nullopt;
      if (!n || std::fabs(*n) > 3.4e38) return Error(name + " takes a number");
      arg = static_cast<float>(*n);
      break;
    }
  }
  engine::Object* object = runtime_->FindPath(w[1]);
  const std::string expected = "a " + type->name + " at " + Quote(w[1]);
  if (!object) return Fail(Got(expected, "no object"));
  engine::Component* component = FindComponent(*object, *type);
  if (!component) return Fail(Got(expected, "an object without one"));
  engine::Runtime& rt = *runtime_;
  rt.Input("call",
           [&] { rt.Dispatch(component, method->name, [&] { method->call(*component, arg); }); });
  return Ok();
}

Outcome Session::DoTouch(const Words& w) {
  const auto finger = ParseInt(w[1]);
  if (!finger || *finger < 0)
    return Error("touch needs a finger number from 0, not " + Quote(w[1]));
  const auto phase = ParsePhase(w[2]);
  if (!phase) {
    return Error("the phase must be began, moved, stationary, ended or canceled, not " +
                 Quote(w[2]));
  }
  if (w.size() == 4) return Error("touch needs both X and Y, or neither");
  auto& touches = runtime_->Shared<engine::Touches>();
  float x = 0, y = 0;
  // Without a position the finger stays where it was.
  for (const auto& t : touches.touches) {
    if (t.fingerId == *finger) {
      x = t.x;
      y = t.y;
    }
  }
  if (w.size() == 5) {
    const auto nx = ParseNumber(w[3]);
    const auto ny = ParseNumber(w[4]);
    if (!nx || !ny) return Error("touch needs X and Y in pixels");
    x = static_cast<float>(*nx);
    y = static_cast<float>(*ny);
  }
  runtime_->Input("touch", [&] { touches.Set(*finger, *phase, x, y); });
  return Ok();
}

Outcome Session::DoPlane(const Words& w) {
  const auto height = ParseNumber(w[1]);
  if (!height) return Error(NotANumber("the plane's height", w[1]));
  if (std::fabs(*height) > 1e6) return Error("the plane's height must be within a million metres");
  engine::AddPlaneUnderCamera(*runtime_, static_cast<float>(*height));
  return Ok();
}

Outcome Session::DoNoPlanes(const Words&) {
  engine::RemoveAllPlanes(*runtime_);
  return Ok();
}

Outcome Session::DoShow(const Words&) {
  ShowScreen();
  return Ok();
}

Outcome Session::DoPrefs(const Words&) {
  const auto& all = runtime_->GetPrefs().All();
  if (all.empty()) out_ << "| (the store is empty)\n";
  for (const auto& [key, value] : all) out_ << "| " << key << " = " << ShowPref(&value) << "\n";
  out_ << std::flush;
  return Ok();
}

void Session::ShowScreen() {
  lastScreen_ = LayOutScreen(*runtime_);
  out_ << Render(lastScreen_) << std::flush;
}

// ---- expectations --------------------------------------------------------------------------

Outcome Session::DoExpect(const Words& w) {
  engine::Runtime& rt = *runtime_;
  const std::string& what = w[1];
  const std::size_t n = w.size();
  auto usage = [](const char* form) { return Error(std::string("usage: ") + form); };
  // The object at a path, or the failure that says it is not there.
  auto find = [&](const std::string& expected, const std::string& path, engine::Object*& o) {
    o = rt.FindPath(path);
    return o ? Ok() : Fail(Got(expected, "no object at " + Quote(path)));
  };
  engine::Object* o = nullptr;

  if (what == "scene") {
    if (n != 3) return usage("expect scene NAME");
    const engine::Scene* scene = rt.ActiveScene();
    if (scene && scene->Name() == w[2]) return Ok();
    return Fail(Got("scene " + Quote(w[2]), scene ? Quote(scene->Name()) : "no scene"));
  }
  if (what == "active") {
    const auto flag = n == 4 ? ParseBool(w[3]) : std::nullopt;
    if (!flag) return usage("expect active PATH true|false");
    const std::string expected = "active " + Word(w[2]) + " " + w[3];
    if (Outcome f = find(expected, w[2], o); f.kind != Kind::Ok) return f;
    if (o->ActiveSelf() == *flag) return Ok();
    return Fail(Got(expected, o->ActiveSelf() ? "true" : "false"));
  }
  if (what == "text") {
    if (n != 4) return usage("expect text PATH TEXT");
    const std::string expected = "text " + Word(w[2]) + " " + Quote(w[3]);
    if (Outcome f = find(expected, w[2], o); f.kind != Kind::Ok) return f;
    const std::string* text = nullptr;
    if (auto* t = o->GetComponent<engine::Text>()) {
      text = &t->text;
    } else if (auto* field = o->GetComponent<engine::InputField>()) {
      text = &field->text;
    }
    if (!text) return Fail(Got(expected, "no Text on " + Quote(w[2])));
    if (*text == w[3]) return Ok();
    return Fail(Got(expected, Quote(*text)));
  }
  if (what == "fill") {
    const auto fill = n == 4 ? ParseNumber(w[3]) : std::nullopt;
    if (!fill) return usage("expect fill PATH NUMBER");
    const std::string expected = "fill " + Word(w[2]) + " " + w[3];
    if (Outcome f = find(expected, w[2], o); f.kind != Kind::Ok) return f;
    auto* image = o->GetComponent<engine::Image>();
    if (!image) return Fail(Got(expected, "no Image on " + Quote(w[2])));
    if (NearlyEqual(image->fillAmount, *fill, kFillTolerance)) return Ok();
    return Fail(Got(expected, FormatNumber(image->fillAmount)));
  }
  if (what == "pref") {
    const engine::Prefs& prefs = rt.GetPrefs();
    if (n == 4 && w[2] == "missing") {
      const engine::PrefValue* value = prefs.Find(w[3]);
      if (!value) return Ok();
      return Fail(Got("pref missing " + Word(w[3]), ShowPref(value)));
    }
    if (n == 5 && w[2] == "int") {
      const auto expected = ParseInt(w[4]);
      if (!expected) return Error("expect pref int needs a whole number, not " + Quote(w[4]));
      const int got = prefs.GetInt(w[3]);
      if (got == *expected) return Ok();
      return Fail(Got("pref int " + Word(w[3]) + " " + w[4], std::to_string(got)));
    }
    if (n == 5 && w[2] == "string") {
      const std::string got = prefs.GetString(w[3]);
      if (got == w[4]) return Ok();
      return Fail(Got("pref string " + Word(w[3]) + " " + Quote(w[4]), Quote(got)));
    }
    return usage("expect pref int KEY N | expect pref string KEY TEXT | expect pref missing KEY");
  }
  if (what == "log" || what == "log-starts") {
    if (n != 3) return usage("expect log LINE | expect log-starts PREFIX");
    return ExpectLog(w[2], what == "log-starts");
  }
  if (what == "anim") {
    const auto flag = n == 5 ? ParseBool(w[4]) : std::nullopt;
    if (!flag) return usage("expect anim PATH PARAM true|false");
    const std::string expected = "anim " + Word(w[2]) + " " + Word(w[3]) + " " + w[4];
    if (Outcome f = find(expected, w[2], o); f.kind != Kind::Ok) return f;
    auto* animator = o->GetComponent<engine::Animator>();
    if (!animator) return Fail(Got(expected, "no Animator on " + Quote(w[2])));
    auto it = animator->parameters.find(w[3]);
    if (it == animator->parameters.end()) {
      return Fail(Got(expected, "no parameter " + Quote(w[3]) + " on that Animator"));
    }
    if (it->second == *flag) return Ok();
    return Fail(Got(expected, it->second ? "true" : "false"));
  }
  if (what == "paused") {
    const auto flag = n == 3 ? ParseBool(w[2]) : std::nullopt;
    if (!flag) return usage("expect paused true|false");
    const bool paused = engine::AudioPaused(rt);
    if (paused == *flag) return Ok();
    return Fail(Got("paused " + w[2], paused ? "true" : "false"));
  }
  if (what == "field") {
    if (n != 6) return usage("expect field PATH TYPE FIELD VALUE");
    return ExpectField(w);
  }
  if (what == "position") {
    if (n != 6) return usage("expect position PATH X Y Z");
    const auto x = ParseNumber(w[3]), y = ParseNumber(w[4]), z = ParseNumber(w[5]);
    if (!x || !y || !z) return Error("expect position needs three numbers X Y Z");
    const std::string expected = "position " + Word(w[2]) + " " + w[3] + " " + w[4] + " " + w[5];
    if (Outcome f = find(expected, w[2], o); f.kind != Kind::Ok) return f;
    const engine::Vec3 p = o->Position();
    if (NearlyEqual(p.x, *x, kPositionTolerance) && NearlyEqual(p.y, *y, kPositionTolerance) &&
        NearlyEqual(p.z, *z, kPositionTolerance)) {
      return Ok();
    }
    return Fail(
        Got(expected, FormatNumber(p.x) + " " + FormatNumber(p.y) + " " + FormatNumber(p.z)));
  }
  if (what == "count") {
    const auto count = n == 4 ? ParseInt(w[3]) : std::nullopt;
    if (!count) return usage("expect count PATH N");
    const int got = rt.CountPath(w[2]);
    if (got == *count) return Ok();
    return Fail(Got("count " + Word(w[2]) + " " + w[3], std::to_string(got)));
  }
  if (what == "xr-restarts") {
    const auto count = n == 3 ? ParseInt(w[2]) : std::nullopt;
    if (!count) return usage("expect xr-restarts N");
    const int got = engine::XrRestarts(rt);
    if (got == *count) return Ok();
    return Fail(Got("xr-restarts " + w[2], std::to_string(got)));
  }
  return Error("unknown expectation " + Quote(what) +
               "; one of scene, active, text, fill, pref, log, log-starts, anim, paused, field, "
               "position, count, xr-restarts");
}

Outcome Session::ExpectLog(const std::string& text, bool prefix) {
  const engine::Log& log = runtime_->GetLog();
  const auto& lines = log.Lines();
  // The cursor counts every line written; lines no longer kept cannot match.
  const std::size_t from = logCursor_ - std::min(logCursor_, log.Dropped());
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (prefix ? lines[i].rfind(text, 0) == 0 : lines[i] == text) {
      logCursor_ = log.Dropped() + i + 1;
      return Ok();
    }
  }
  const std::size_t since = lines.size() - std::min(from, lines.size());
  std::string got =
      "no such line among the " + std::to_string(since) + " lines logged since the previous match";
  if (since > 0) {
    got += "; the last of them:";
    for (std::size_t i = lines.size() - std::min(since, kLogLinesShown); i < lines.size(); ++i) {
      got += "\n  " + Quote(lines[i]);
    }
  }
  return Fail(Got(std::string(prefix ? "log-starts " : "log ") + Quote(text), got));
}

Outcome Session::ExpectField(const Words& w) {
  const engine::ComponentType* type = registry_.Find(w[3]);
  if (!type) return Error("there is no component type " + Quote(w[3]));
  const std::string expected =
      "field " + Word(w[2]) + " " + w[3] + " " + Word(w[4]) + " " + Word(w[5]);
  engine::Object* object = runtime_->FindPath(w[2]);
  FieldRead read = ReadField(*runtime_, object, *type, w[4]);
  switch (read.status) {
    case FieldRead::Status::BadName:
      return Error(read.message);
    case FieldRead::Status::Missing:
      return Fail(Got(expected, object ? read.message : "no object at " + Quote(w[2])));
    case FieldRead::Status::Ok:
      break;
  }
  std::string why;
  switch (Compare(read.value, w[5], why)) {
    case Comparison::Equal:
      return Ok();
    case Comparison::BadExpected:
      return Error(why);
    case Comparison::Different:
      break;
  }
  std::string got = read.value.Show();
  if (!read.message.empty()) got += " (" + read.message + ")";
  return Fail(Got(expected, got));
}

// ---- scripts -------------------------------------------------------------------------------

int Session::RunScript(std::istream& in, const std::string& name, std::ostream& err) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (StopRequested()) return kExitInterrupted;
    const std::string where = name + ":" + std::to_string(number) + ": ";
    Tokens tokens = Tokenize(line);
    if (!tokens.error.empty()) {
      err << where << tokens.error << std::endl;
      return 2;
    }
    const Outcome o = Execute(tokens.words);
    if (o.kind == Kind::Ok) continue;
    err << where << o.message << std::endl;
    return o.kind == Kind::Failed ? 1 : 2;
  }
  if (in.bad()) {
    err << name << ": the script could not be read to its end" << std::endl;
    return 2;
  }
  return StopRequested() ? kExitInterrupted : 0;
}

// ---- play ----------------------------------------------------------------------------------

void Session::CatchUp(Clock& clock) {
  const double target = clock.Now() - wallStart_;
  // Never lose time: a long gap becomes several frames, each at most kMaxPlayFrame long.
  while (target - seconds_ >= kMinPlayFrame && !StopRequested()) {
    Frame(std::min(target - seconds_, kMaxPlayFrame));
  }
}

void Session::RealTimeWait(double seconds, Clock& clock, bool live) {
  const double end = clock.Now() + seconds;
  std::set<std::string> before;
  for (const auto& line : LayOutScreen(*runtime_).lines) before.insert(line);
  std::string drawn;
  while (!StopRequested()) {
    CatchUp(clock);
    if (live) {
      std::string changed;
      for (const auto& line : LayOutScreen(*runtime_).lines) {
        if (!before.count(line)) changed += (changed.empty() ? "" : "  ") + line;
      }
      if (changed.size() > kLiveLineBytes) {
        std::size_t cut = kLiveLineBytes;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(changed[cut]) & 0xC0) == 0x80) --cut;
        changed.resize(cut);
      }
      if (changed != drawn) {
        out_ << "\r\033[K  " << changed << std::flush;
        drawn = changed;
      }
    }
    const double now = clock.Now();
    if (now >= end) break;
    clock.Sleep(std::min(kWaitStep, end - now));
  }
  if (live && !drawn.empty()) out_ << "\r\033[K" << std::flush;
}

int Session::Play(std::istream& in, std::ostream& err, Clock& clock, bool live) {
  if (Outcome o = Start(); o.kind != Kind::Ok) {
    err << o.message << std::endl;
    return 2;
  }
  wallStart_ = clock.Now() - seconds_;
  out_ << "Escribe un número para pulsar ese botón (o número y texto para un campo), help para\n"
          "ver los comandos, quit para salir.\n";
  ShowScreen();
  std::string line;
  while (!StopRequested()) {
    out_ << "> " << std::flush;
    if (!std::getline(in, line)) {
      out_ << "\n" << std::flush;
      break;
    }
    CatchUp(clock);
    Tokens tokens = Tokenize(line);
    if (!tokens.error.empty()) {
      err << tokens.error << std::endl;
      continue;
    }
    const Words& w = tokens.words;
    if (w.empty()) {
      ShowScreen();
      continue;
    }
    if (w[0] == "quit" || w[0] == "exit") break;
    if (w[0] == "help") {
      out_ << ScriptHelp() << std::flush;
      continue;
    }
    Outcome o;
    const engine::Scene* sceneBefore = runtime_->ActiveScene();
    const int handleBefore = sceneBefore ? sceneBefore->Handle() : 0;
    if (const auto number = ParseInt(w[0])) {
      const auto& controls = lastScreen_.buttons;
      engine::Object* control = *number >= 1 && static_cast<std::size_t>(*number) <= controls.size()
                                    ? controls[static_cast<std::size_t>(*number) - 1].lock().get()
                                    : nullptr;
      if (!control) {
        o = Error("there is no [" + w[0] + "] on the screen");
      } else if (control->GetComponent<engine::InputField>()) {
        // "N text" types at once; a bare N asks for the text on the next line.
        std::string text;
        for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
        if (w.size() == 1) {
          out_ << "Escribe el texto y pulsa Intro: " << std::flush;
          if (!std::getline(in, text)) break;
        }
        o = Execute({"type", control->Path(), text});
      } else if (w.size() > 1) {
        o = Error("[" + w[0] + "] is a button: type just the number to press it");
      } else {
        o = PressObject(control, "[" + w[0] + "]");
      }
    } else if ((w[0] == "toca" || w[0] == "tap") && w.size() == 1) {
      o = TapScreenCentre();
    } else if (w[0] == "wait" && w.size() == 2) {
      const auto seconds = ParseNumber(w[1]);
      if (!seconds || *seconds < 0) {
        o = Error("wait needs a number of seconds, not " + Quote(w[1]));
      } else {
        RealTimeWait(*seconds, clock, live);
      }
    } else {
      o = Execute(w);
    }
    if (o.kind != Kind::Ok) err << o.message << std::endl;
    // A new scene shows what its first frame sets up (a greeting, a time), not its bare file.
    if (const engine::Scene* now = runtime_->ActiveScene(); now && now->Handle() != handleBefore) {
      Frame(kMinPlayFrame);
    }
    // Frames run by a command put frame time ahead of the clock: go on from there.
    wallStart_ = std::min(wallStart_, clock.Now() - seconds_);
    if (w[0] != "show" && w[0] != "prefs") ShowScreen();
  }
  return StopRequested() ? kExitInterrupted : 0;
}

Outcome Session::TapScreenCentre() {
  // A phone would have found the floor by now: give the simulated tracking one to hit.
  if (runtime_->Shared<engine::XrWorld>().planes.empty()) {
    const engine::Camera* camera = engine::Camera::Current(*runtime_);
    const float floor = camera ? camera->GetObject().Position().y - 1.4f : 0.0f;
    engine::AddPlaneUnderCamera(*runtime_, floor);
  }
  const auto& screen = runtime_->Shared<engine::Screen>();
  const std::string x = std::to_string(screen.width / 2), y = std::to_string(screen.height / 2);
  for (const Words& step :
       {Words{"frames", "2"}, Words{"touch", "0", "began", x, y}, Words{"frames", "1"},
        Words{"touch", "0", "ended"}, Words{"frames", "1"}}) {
    if (Outcome o = Execute(step); o.kind != Kind::Ok) return o;
  }
  return Ok();
}

std::string ScriptHelp() {
  return R"(Para usar la app: escribe el número de un botón y pulsa Intro; en un campo de texto,
el número y lo que quieras escribir (por ejemplo: 1 Ana). «wait 5» deja pasar 5 segundos,
«toca» toca el centro de la pantalla (para colocar al entrenador en RA), «quit» sale.

Commands (one per line; "quoted words" may hold blanks, "" is an empty word, # starts a comment):
  N                           press button [N] of the screen shown last
  N TEXT                      type TEXT into field [N] (a bare N asks for the text)
  toca                        touch the centre of the screen (in AR: places the coach on the floor)
  press PATH                  press the button of the object at PATH (e.g. Canvas/Menu/Start)
  type PATH TEXT              type TEXT into the input field at PATH
  call PATH TYPE METHOD [ARG] call a bindable method of the component TYPE on PATH
  touch N PHASE [X Y]         finger N: began, moved, stationary, ended or canceled, at X Y pixels
  wait SECONDS                let SECONDS pass
  frames N                    run N frames of dt seconds
  dt SECONDS                  the frame duration for frames (default 1/60)
  screen W H                  the screen size in pixels (default 1080 1920)
  start SCENE                 load SCENE
  pref int KEY N              write a whole number to the store
  pref string KEY TEXT        write a text to the store
  plane HEIGHT                add a detected floor plane at HEIGHT under the camera
  noplanes                    remove every detected plane
  show                        show the screen
  prefs                       list the store
  expect scene NAME | active PATH true|false | text PATH TEXT | fill PATH N
         pref int KEY N | pref string KEY TEXT | pref missing KEY
         log LINE | log-starts PREFIX | anim PATH PARAM true|false | paused true|false
         field PATH TYPE FIELD VALUE | position PATH X Y Z | count PATH N | xr-restarts N
                              check something and say what differs
  help                        this list
  quit                        leave (the store is saved)
)";
}

}  // namespace cli
