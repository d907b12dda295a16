/*
 * Turns lines of words into actions on a running app and stops a script at the first one that does
 * not succeed. RunScript splits each line into tokens and hands them to Execute, which finds the
 * command's row in the table, checks the argument count, starts the app if the row asks for it and
 * calls the handler. The handlers act through driver_ or the runtime, both resting on the same
 * app_, and return an Outcome that RunScript turns into an exit code. The frame length in dt_
 * carries over from one command to the next, so a dt line affects the frames and wait lines after
 * it.
 */
#include "hosts/cli/session.hpp"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"
#include "hosts/cli/expectations.hpp"
#include "hosts/common/field_value.hpp"
#include "hosts/common/script_text.hpp"

namespace cli {

using namespace host;

namespace {

using Kind = Outcome::Kind;

// The most frames one `frames` or `wait` runs.
constexpr int kMaxFrames = 100'000'000;

std::optional<engine::TouchPhase> ParsePhase(const std::string& word) {
  return host::TouchPhaseNamed(word);
}

// The sink comes separately because the constructor puts its own in place of an empty
// setup.logSink.
AppSetup AppSetupOf(const SessionSetup& setup, std::function<void(const std::string&)> sink) {
  AppSetup app;
  app.content = setup.content;
  app.shipped = setup.shipped;
  app.data = setup.data;
  app.logSink = std::move(sink);
  app.logFile = setup.logFile;
  return app;
}

}  // namespace

// Without a logSink, log lines go to out_. That fallback captures this, so the session must stay
// at one address for as long as app_ can log. driver_ is built on app_'s runtime and models_ on
// driver_; members are constructed in the order the class declares them, whatever this list says,
// so the declarations must keep that order.
Session::Session(const SessionSetup& setup, std::ostream& out)
    : out_(out),
      app_(AppSetupOf(
          setup, setup.logSink ? setup.logSink
                               : [this](const std::string& line) { out_ << line << std::endl; })),
      driver_(app_.GetRuntime()),
      models_(driver_) {}

// ---- the command table ---------------------------------------------------------------------

const std::vector<Session::CommandInfo>& Session::Commands() {
  // A row holds the name, the least and most arguments, the usage, the help text, the handler and
  // whether the app must be started first. Handlers index their words without checking the count,
  // so a row's minimum must cover each word its handler reads unconditionally. Rows ending in
  // false can run before the app is started: they set things up or, like start, load a scene
  // themselves.
  static const std::vector<CommandInfo> kCommands = {
      {"press", 1, 1, "press PATH", "pulsa el botón del objeto en PATH (p. ej. Canvas/Menu/Start)",
       &Session::DoPress, true},
      {"type", 2, 2, "type PATH TEXT", "escribe TEXT en el campo de texto en PATH",
       &Session::DoType, true},
      {"call", 3, 4, "call PATH TYPE METHOD [ARG]",
       "llama a un método enlazable del componente TYPE en PATH", &Session::DoCall, true},
      {"touch", 2, 4, "touch N PHASE [X Y]",
       "dedo N: began, moved, stationary, ended o canceled, en X Y píxeles", &Session::DoTouch,
       true},
      {"wait", 1, 1, "wait SECONDS", "deja pasar SECONDS segundos", &Session::DoWait, true},
      {"frames", 1, 1, "frames N", "ejecuta N fotogramas de dt segundos", &Session::DoFrames, true},
      {"dt", 1, 1, "dt SECONDS", "la duración de un fotograma (1/60 si no se dice)", &Session::DoDt,
       false},
      {"screen", 2, 2, "screen W H", "el tamaño de la pantalla en píxeles (1080 1920)",
       &Session::DoScreen, false},
      {"start", 1, 1, "start SCENE", "carga la escena SCENE", &Session::DoStart, false},
      {"pref", 3, 3, "pref int KEY N | pref string KEY TEXT",
       "escribe un número entero o un texto en el almacén", &Session::DoPref, false},
      {"plane", 1, 1, "plane HEIGHT", "añade un suelo detectado a HEIGHT bajo la cámara",
       &Session::DoPlane, true},
      {"noplanes", 0, 0, "noplanes", "quita todos los suelos detectados", &Session::DoNoPlanes,
       true},
      {"show", 0, 0, "show", "muestra la pantalla", &Session::DoShow, true},
      {"prefs", 0, 0, "prefs", "lista el almacén", &Session::DoPrefs, true},
      {"expect", 1, 5, "expect WHAT ...", "comprueba algo y dice en qué difiere (abajo)",
       &Session::DoExpect, true},
  };
  return kCommands;
}

// A blank line is Ok and does not start the app. Names are compared exactly, so Press does not
// find press.
Outcome Session::Execute(const Words& words) {
  if (words.empty()) return Ok();
  const auto& commands = Commands();
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const CommandInfo& c) { return words[0] == c.name; });
  if (it == commands.end())
    return Error(Say("unknown command " + Quote(words[0]),
                     "no conozco la orden " + Quote(words[0]) + " (help lista las órdenes)"));
  // The command's own name is not counted: "touch 0 began" has three words but two arguments,
  // within the 2 to 4 its row allows.
  const std::size_t args = words.size() - 1;
  if (args < it->minArgs || args > it->maxArgs) {
    return Error(Say("wrong number of arguments; usage: ", "no son esos argumentos; se escribe: ") +
                 std::string(it->usage));
  }
  // Comes after the count check, so a badly written command does not start the app. If the start
  // fails, its outcome is returned and the handler does not run.
  if (it->needsScene) {
    if (Outcome o = Start(); o.kind != Kind::Ok) return o;
  }
  return (this->*(it->handler))(words);
}

// An empty string from app_ means success, anything else is the reason it failed. Execute calls
// this before each command whose row needs a scene, so it can run many times in one session.
Outcome Session::Start() {
  const std::string why = app_.Start();
  return why.empty() ? Ok() : Error(why);
}

Outcome Session::Load(const std::string& scene) {
  const std::string why = app_.Load(scene);
  return why.empty() ? Ok() : Error(why);
}

// ---- commands ------------------------------------------------------------------------------

Outcome Session::DoStart(const Words& w) { return Load(w[1]); }

// A refused value leaves dt_ as it was. Zero must not get in, because DoWait divides by dt_.
Outcome Session::DoDt(const Words& w) {
  const auto dt = ParseNumber(w[1]);
  if (!dt || *dt <= 0)
    return Error(Say("dt must be a positive number of seconds, not ",
                     "dt debe ser un número de segundos mayor que 0, no ") +
                 Quote(w[1]));
  dt_ = *dt;
  return Ok();
}

Outcome Session::DoScreen(const Words& w) {
  const auto width = ParseInt(w[1]);
  const auto height = ParseInt(w[2]);
  if (!width || !height || *width <= 0 || *height <= 0) {
    return Error(Say("screen needs a width and a height in whole pixels above 0",
                     "screen necesita un ancho y un alto en píxeles enteros mayores que 0"));
  }
  // Changes the runtime's shared Screen in place, both sides only after both have been accepted;
  // no frame is run here.
  auto& screen = GetRuntime().Shared<engine::Screen>();
  screen.width = *width;
  screen.height = *height;
  return Ok();
}

// The word after pref picks the stored type: "pref int nivel 5" stores the number 5, "pref string
// nivel 5" the text "5".
Outcome Session::DoPref(const Words& w) {
  if (w[1] == "int") {
    const auto n = ParseInt(w[3]);
    if (!n)
      return Error(
          Say("pref int needs a whole number, not ", "pref int necesita un número entero, no ") +
          Quote(w[3]));
    driver_.SetPref(w[2], *n);
    return Ok();
  }
  if (w[1] == "string") {
    driver_.SetPref(w[2], w[3]);
    return Ok();
  }
  return Error(Say("usage: ", "se escribe: ") + "pref int KEY N | pref string KEY TEXT");
}

Outcome Session::DoFrames(const Words& w) {
  const auto n = ParseInt(w[1]);
  if (!n || *n < 0)
    return Error(Say("frames needs a whole number of frames, not ",
                     "frames necesita un número entero de fotogramas, no ") +
                 Quote(w[1]));
  // Zero frames and exactly 100,000,000 are accepted; 100,000,001 is refused.
  if (*n > kMaxFrames) {
    return Error(Say("frames " + w[1] + " is too many frames (at most ",
                     "frames " + w[1] + " son demasiados fotogramas (como mucho ") +
                 std::to_string(kMaxFrames) + ")");
  }
  driver_.Frames(*n, dt_);
  return Ok();
}

Outcome Session::DoWait(const Words& w) {
  const auto seconds = ParseNumber(w[1]);
  if (!seconds || *seconds < 0) {
    return Error(
        Say("wait needs a number of seconds, not ", "wait necesita un número de segundos, no ") +
        Quote(w[1]));
  }
  // The quotient is compared before WaitFrames makes a frame count of it, so a huge wait is
  // refused first. With dt at 0.5, "wait 50000000" comes to 100,000,000 frames and passes, while
  // "wait 60000000" comes to 120,000,000 and is refused.
  if (*seconds / dt_ > kMaxFrames) {
    return Error(Say("wait " + w[1] + " is too many frames at this dt (at most ",
                     "wait " + w[1] + " son demasiados fotogramas con este dt (como mucho ") +
                 std::to_string(kMaxFrames) + ")");
  }
  driver_.Frames(WaitFrames(*seconds, dt_), dt_);
  return Ok();
}

std::string Session::Expected(const std::string& expected, const std::string& got) const {
  return spanish_ ? "se esperaba " + expected + ", pero hay " + got : Got(expected, got);
}

// Translates by exact match on the English wording, so "no object" becomes "ningún objeto" in a
// Spanish session. Text that is not in the table comes back in English, which means a changed
// wording at its source must be changed here too.
std::string Session::Found(const std::string& found) const {
  if (!spanish_) return found;
  static const std::pair<const char*, const char*> kFound[] = {
      {"no object", "ningún objeto"},
      {"an inactive object", "un objeto inactivo"},
      {"an object without a Button", "un objeto sin Button"},
      {"a disabled Button", "un Button desactivado"},
      {"an object without an InputField", "un objeto sin InputField"},
      {"a disabled InputField", "un InputField desactivado"}};
  for (const auto& [en, es] : kFound) {
    if (found == en) return es;
  }
  return found;
}

// A refused input is a Fail, not an Error: the command was well formed, but the app was not in the
// state it needed.
Outcome Session::Refusal(const InputResult& result, const std::string& expected) {
  return result ? Ok() : Fail(Expected(expected, Found(result.found)));
}

// The result of FindPath is not checked here; the driver judges it, and its reason for refusing
// comes back in the InputResult.
Outcome Session::DoPress(const Words& w) {
  return Refusal(driver_.Press(GetRuntime().FindPath(w[1])),
                 Say("an active button at ", "un botón activo en ") + Quote(w[1]));
}

Outcome Session::DoType(const Words& w) {
  return Refusal(driver_.Type(GetRuntime().FindPath(w[1]), w[2]),
                 Say("an active input field at ", "un campo de texto activo en ") + Quote(w[1]));
}

// Checks the type, the method and the argument before looking for the object, so a miswritten call
// is an Error even when PATH does not exist. A missing object or component is a Fail, as it
// depends on what the scene holds at that moment.
Outcome Session::DoCall(const Words& w) {
  engine::Runtime& rt = GetRuntime();
  const engine::ComponentType* type = rt.GetRegistry().Find(w[2]);
  if (!type)
    return Error(Say("there is no component type ", "no hay ningún tipo de componente ") +
                 Quote(w[2]));
  const engine::MethodInfo* method = type->FindMethod(w[3]);
  if (!method)
    return Error(type->name +
                 Say(" has no bindable method ", " no tiene ningún método enlazable ") +
                 Quote(w[3]));
  const std::string name = type->name + "." + method->name;
  engine::MethodArg arg;
  // Five words are the command, PATH, TYPE, METHOD and ARG; without ARG there are four.
  const bool given = w.size() == 5;
  switch (method->arg) {
    case engine::ArgKind::None:
      if (given) return Error(name + Say(" takes no argument", " no lleva argumento"));
      break;
    case engine::ArgKind::String:
      // A string argument may be left out and is then empty, whereas a missing number is refused
      // just like a malformed one.
      arg = given ? w[4] : std::string();
      break;
    case engine::ArgKind::Int: {
      const auto n = given ? ParseInt(w[4]) : std::nullopt;
      if (!n) return Error(name + Say(" takes a whole number", " lleva un número entero"));
      arg = *n;
      break;
    }
    case engine::ArgKind::Float: {
      const auto n = given ? ParseNumber(w[4]) : std::nullopt;
      // Keeps the cast below within range: the largest float is about 3.4028e38, so 1e39 is
      // refused.
      if (!n || std::fabs(*n) > 3.4e38)
        return Error(name + Say(" takes a number", " lleva un número"));
      arg = static_cast<float>(*n);
      break;
    }
  }
  engine::Object* object = rt.FindPath(w[1]);
  const std::string expected = Say("a ", "un ") + type->name + Say(" at ", " en ") + Quote(w[1]);
  if (!object) return Fail(Expected(expected, Found("no object")));
  engine::Component* component = FindComponent(*object, *type);
  if (!component) return Fail(Expected(expected, Say("an object without one", "un objeto sin él")));
  rt.Input("call",
           [&] { rt.Dispatch(component, method->name, [&] { method->call(*component, arg); }); });
  return Ok();
}

Outcome Session::DoTouch(const Words& w) {
  const auto finger = ParseInt(w[1]);
  if (!finger || *finger < 0)
    return Error(Say("touch needs a finger number from 0, not ",
                     "touch necesita un número de dedo desde 0, no ") +
                 Quote(w[1]));
  const auto phase = ParsePhase(w[2]);
  if (!phase) {
    return Error(Say("the phase must be began, moved, stationary, ended or canceled, not ",
                     "la fase debe ser began, moved, stationary, ended o canceled, no ") +
                 Quote(w[2]));
  }
  // The table's range of 2 to 4 arguments also lets 3 through, as in "touch 0 began 540", where Y
  // is missing; that case is caught here.
  if (w.size() == 4)
    return Error(
        Say("touch needs both X and Y, or neither", "touch necesita X e Y, o ninguno de los dos"));
  // Stays empty when no position is given, and the driver is told so rather than being given 0, 0.
  std::optional<ScreenPoint> at;
  if (w.size() == 5) {
    const auto nx = ParseNumber(w[3]);
    const auto ny = ParseNumber(w[4]);
    if (!nx || !ny)
      return Error(Say("touch needs X and Y in pixels", "touch necesita X e Y en píxeles"));
    at = ScreenPoint{static_cast<float>(*nx), static_cast<float>(*ny)};
  }
  driver_.Touch(*finger, *phase, at);
  return Ok();
}

Outcome Session::DoPlane(const Words& w) {
  const auto height = ParseNumber(w[1]);
  if (!height)
    return Error(Say("the plane's height must be a number, not ",
                     "la altura del suelo debe ser un número, no ") +
                 Quote(w[1]));
  // The limit holds in both directions: -1000000 passes and -2000000 is refused.
  if (std::fabs(*height) > 1e6)
    return Error(Say("the plane's height must be within a million metres",
                     "la altura del suelo debe estar dentro de un millón de metros"));
  driver_.Plane(static_cast<float>(*height));
  return Ok();
}

Outcome Session::DoNoPlanes(const Words&) {
  driver_.NoPlanes();
  return Ok();
}

Outcome Session::DoExpect(const Words& w) {
  ExpectContext context{GetRuntime(), logCursor_, spanish_};
  return Expect(context, w);
}

Outcome Session::DoShow(const Words&) {
  ShowScreen();
  return Ok();
}

Outcome Session::DoPrefs(const Words&) {
  const auto& all = GetRuntime().GetPrefs().All();
  if (all.empty()) out_ << "| " << Say("(the store is empty)", "(el almacén está vacío)") << "\n";
  for (const auto& [key, value] : all) out_ << "| " << key << " = " << ShowPref(&value) << "\n";
  out_ << std::flush;
  return Ok();
}

void Session::ShowScreen() {
  // The layout is kept as well as printed, so lastScreen_ matches what the user last saw,
  // including which node each button number stands for.
  lastScreen_ = Layout();
  out_ << Render(lastScreen_) << std::flush;
}

// ---- scripts -------------------------------------------------------------------------------

int Session::RunScript(std::istream& in, const std::string& name, std::ostream& err) {
  std::string line;
  // A stop asked for during a command ends the run before the next line is read.
  for (int number = 1; !StopRequested() && std::getline(in, line); ++number) {
    // A stop can also arrive while getline is waiting; the line just read is then dropped without
    // being run.
    if (StopRequested()) return StoppedExitCode();
    const std::string where = name + ":" + std::to_string(number) + ": ";
    Tokens tokens = Tokenize(line);
    if (!tokens.error.empty()) {
      err << where << tokens.error << std::endl;
      return 2;
    }
    // The first outcome that is not Ok ends the script, with the file and line number in front of
    // its message. Failed gives 1, and an Error gives 2, like a line that cannot be split into
    // words.
    const Outcome o = Execute(tokens.words);
    if (o.kind == Kind::Ok) continue;
    err << where << o.message << std::endl;
    return o.kind == Kind::Failed ? 1 : 2;
  }
  // Reaching the end of the input does not set the bad bit, so this tells a read error from a
  // normal finish.
  if (in.bad()) {
    err << name << ": the script could not be read to its end" << std::endl;
    return 2;
  }
  // A stop during the last command ends the loop without a further read, so it has to be looked
  // for once more before reporting success.
  return StopRequested() ? StoppedExitCode() : 0;
}

}  // namespace cli
