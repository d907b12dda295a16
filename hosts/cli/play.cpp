// `entrena play`: the script commands typed at a prompt, time following a clock, the screen
// shown once it has settled after each command.

#include <algorithm>
#include <istream>
#include <ostream>
#include <set>

#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"
#include "engine/xr/xr.hpp"
#include "hosts/cli/expectations.hpp"
#include "hosts/cli/session.hpp"
#include "hosts/common/script_text.hpp"

namespace cli {

using namespace host;

namespace {

using Kind = Outcome::Kind;

constexpr double kWaitStep = 1.0 / 30.0;
// Wider lines wrap, and a wrapped line cannot be redrawn.
constexpr std::size_t kLiveLineBytes = 76;
// A new screen or section sets itself up over its first frames; play shows it once two
// frames in a row draw the same, or after this many.
constexpr int kMostSettleFrames = 10;

// What play understands besides the script commands, for its help.
struct PlayOnly {
  const char* usage;
  const char* help;
};
const PlayOnly kPlayOnly[] = {
    {"N", "pulsa el botón [N] de la última pantalla"},
    {"N TEXT", "escribe TEXT en el campo [N] (con N solo, lo pide después)"},
    {"toca", "toca el centro de la pantalla (en RA: coloca al entrenador en el suelo)"},
};
const PlayOnly kPlayAfter[] = {
    {"help", "esta lista"},
    {"quit", "sale (el almacén queda guardado)"},
};

std::string HelpLine(const std::string& usage, const std::string& help) {
  constexpr std::size_t kColumn = 30;
  std::string line = "  " + usage;
  line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ')
                                : "\n" + std::string(kColumn, ' ');
  return line + help + "\n";
}

}  // namespace

std::string ScriptHelp() {
  std::string out =
      "Para usar la app: escribe el número de un botón y pulsa Intro; en un campo de texto,\n"
      "el número y lo que quieras escribir (por ejemplo: 1 Ana). «wait 5» deja pasar 5 "
      "segundos,\n"
      "«toca» toca el centro de la pantalla (para colocar al entrenador en RA), «quit» sale.\n\n"
      "Órdenes (una por línea; \"entre comillas\" una palabra puede llevar espacios, \"\" es una "
      "palabra vacía, # empieza un comentario):\n";
  for (const PlayOnly& p : kPlayOnly) out += HelpLine(p.usage, p.help);
  for (const Session::CommandInfo& c : Session::Commands()) out += HelpLine(c.usage, c.help);
  out += "Comprobaciones (expect):\n" + ExpectationHelp();
  for (const PlayOnly& p : kPlayAfter) out += HelpLine(p.usage, p.help);
  return out;
}

bool StreamReader::ReadLine(const std::string& prompt, std::string& line) {
  out_ << prompt << std::flush;
  return static_cast<bool>(std::getline(in_, line));
}

void Session::Settle() {
  std::vector<std::string> shown = Layout().lines;
  for (int i = 0; i < kMostSettleFrames && !StopRequested(); ++i) {
    driver_.Frame(Driver::kMinCatchUpFrame);
    std::vector<std::string> now = Layout().lines;
    if (now == shown) return;
    shown = std::move(now);
  }
}

void Session::RealTimeWait(double seconds, Clock& clock, bool live) {
  const double end = clock.Now() + seconds;
  std::set<std::string> before;
  for (const auto& line : Layout().lines) before.insert(line);
  std::string drawn;
  while (!StopRequested()) {
    driver_.CatchUp();
    if (live) {
      std::string changed;
      for (const auto& line : Layout().lines) {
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

Outcome Session::PlayNumber(const Words& w, LineReader& in, bool& inputEnded) {
  const auto& controls = lastScreen_.buttons;
  const auto number = ParseInt(w[0]);
  engine::Object* control = *number >= 1 && static_cast<std::size_t>(*number) <= controls.size()
                                ? driver_.Find(controls[static_cast<std::size_t>(*number) - 1])
                                : nullptr;
  if (!control) return Error("no hay ningún [" + w[0] + "] en la pantalla");
  if (control->GetComponent<engine::InputField>()) {
    // "N text" types at once; a bare N asks for the text on the next line.
    std::string text;
    for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
    if (w.size() == 1) {
      if (!in.ReadLine("Escribe el texto y pulsa Intro: ", text)) {
        inputEnded = true;
        return Ok();
      }
    }
    return Execute({"type", control->Path(), text});
  }
  if (w.size() > 1) {
    return Error("[" + w[0] + "] es un botón: escribe solo el número para pulsarlo");
  }
  return Refusal(driver_.Press(control), "un botón activo en " + Quote("[" + w[0] + "]"));
}

int Session::Play(std::istream& in, std::ostream& err, Clock& clock, bool live) {
  StreamReader reader(in, out_);
  return Play(reader, err, clock, live);
}

int Session::Play(LineReader& in, std::ostream& err, Clock& clock, bool live) {
  spanish_ = true;
  if (Outcome o = Start(); o.kind != Kind::Ok) {
    err << o.message << std::endl;
    return 2;
  }
  driver_.Follow(clock);
  Settle();
  out_ << "Escribe un número para pulsar ese botón (o número y texto para un campo), help para\n"
          "ver los comandos, quit para salir.\n";
  ShowScreen();
  std::string line;
  while (!StopRequested()) {
    if (!in.ReadLine("> ", line)) {
      out_ << "\n" << std::flush;
      break;
    }
    driver_.CatchUp();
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
    if (ParseInt(w[0])) {
      bool inputEnded = false;
      o = PlayNumber(w, in, inputEnded);
      if (inputEnded) break;
    } else if ((w[0] == "toca" || w[0] == "tap") && w.size() == 1) {
      o = TapScreenCentre();
    } else if (w[0] == "wait" && w.size() == 2) {
      const auto seconds = ParseNumber(w[1]);
      if (!seconds || *seconds < 0) {
        o = Error("wait necesita un número de segundos, no " + Quote(w[1]));
      } else {
        RealTimeWait(*seconds, clock, live);
      }
    } else {
      o = Execute(w);
    }
    if (o.kind != Kind::Ok) err << o.message << std::endl;
    // A new scene or section shows what its first frames set up (a greeting, a time, which
    // buttons are there), not its bare file.
    Settle();
    // Frames run by a command put frame time ahead of the clock: go on from there.
    driver_.KeepAhead();
    if (w[0] != "show" && w[0] != "prefs") ShowScreen();
  }
  return StopRequested() ? StoppedExitCode() : 0;
}

Outcome Session::TapScreenCentre() {
  engine::Runtime& rt = GetRuntime();
  // A phone would have found the floor by now: give the simulated tracking one to hit.
  if (rt.Shared<engine::XrWorld>().planes.empty()) {
    const engine::Camera* camera = engine::Camera::Current(rt);
    const float floor = camera ? camera->GetObject().Position().y - 1.4f : 0.0f;
    driver_.Plane(floor);
  }
  const auto& screen = rt.Shared<engine::Screen>();
  const std::string x = std::to_string(screen.width / 2), y = std::to_string(screen.height / 2);
  for (const Words& step :
       {Words{"frames", "2"}, Words{"touch", "0", "began", x, y}, Words{"frames", "1"},
        Words{"touch", "0", "ended"}, Words{"frames", "1"}}) {
    if (Outcome o = Execute(step); o.kind != Kind::Ok) return o;
  }
  return Ok();
}

}  // namespace cli
