/*
 * Checks one `expect` line of a script against the state of the running app. Expect finds the row
 * of kExpectations named by the second word, checks the number of words and calls the row's
 * handler, which parses its operands, reads the state and compares. A line that makes no sense
 * gives an Error, while a sound line whose claim does not hold gives a Fail with the expected and
 * the actual value. The log checks also share a cursor in the context, so their result depends on
 * the matches made before them.
 */
#include "hosts/cli/expectations.hpp"

#include <algorithm>
#include <optional>

#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"
#include "engine/xr/xr.hpp"
#include "hosts/common/field_value.hpp"
#include "hosts/common/script_text.hpp"

namespace cli {

using namespace host;

namespace {

// The help texts in kExpectations quote this margin and the next one, so a change here has to be
// repeated there.
constexpr double kPositionTolerance = 1e-3;
constexpr double kFillTolerance = 1e-4;
// A failed log check quotes at most this many of the latest lines.
constexpr std::size_t kLogLinesShown = 5;

using Handler = Outcome (*)(ExpectContext&, const Words&);

// One form of `expect`: its name, how many words the whole line has, its usage and help, and
// what checks it. A line with another number of words gets the usage.
struct Expectation {
  const char* name;
  // Both limits are inclusive and count the word `expect` itself: `expect scene NAME` is 3. A
  // handler may read up to word minWords - 1 without checking, and must check the size before
  // reading beyond it.
  std::size_t minWords, maxWords;
  const char* usage;
  const char* help;  // for play's help, in Spanish
  Handler check;
};

// An Error and not a Fail, because the line is badly written and says nothing about the app's
// state.
Outcome Usage(const ExpectContext& c, const char* form) {
  return Error(c.Say("usage: ", "se escribe: ") + form);
}

// The object at `path`, or the failure that says it is not there.
Outcome Find(ExpectContext& c, const std::string& expected, const std::string& path,
             engine::Object*& o) {
  // On failure `o` is left null, so callers return the outcome at once and touch the object only
  // after Ok.
  o = c.runtime.FindPath(path);
  return o ? Ok()
           : Fail(c.Expected(expected, c.Say("no object at ", "ningún objeto en ") + Quote(path)));
}

// Having no active scene is a failed check, not an error in the line.
Outcome Scene(ExpectContext& c, const Words& w) {
  const engine::Scene* scene = c.runtime.ActiveScene();
  if (scene && scene->Name() == w[2]) return Ok();
  return Fail(c.Expected("scene " + Quote(w[2]),
                         scene ? Quote(scene->Name()) : c.Say("no scene", "ninguna escena")));
}

Outcome Active(ExpectContext& c, const Words& w) {
  // Parsed before the object is looked up, so a bad flag gets the usage even when the path leads
  // nowhere.
  const auto flag = ParseBool(w[3]);
  if (!flag) return Usage(c, "expect active PATH true|false");
  const std::string expected = "active " + Word(w[2]) + " " + w[3];
  engine::Object* o = nullptr;
  if (Outcome f = Find(c, expected, w[2], o); f.kind != Outcome::Kind::Ok) return f;
  // Compares the object's own flag, whatever the state of its parents.
  if (o->ActiveSelf() == *flag) return Ok();
  return Fail(c.Expected(expected, o->ActiveSelf() ? "true" : "false"));
}

Outcome TextOf(ExpectContext& c, const Words& w) {
  const std::string expected = "text " + Word(w[2]) + " " + Quote(w[3]);
  engine::Object* o = nullptr;
  if (Outcome f = Find(c, expected, w[2], o); f.kind != Outcome::Kind::Ok) return f;
  // Points into the component rather than copying. Text is tried first, so on an object with both
  // components the InputField is not looked at; null after both tries means there is nothing to
  // compare.
  const std::string* text = nullptr;
  if (auto* t = o->GetComponent<engine::Text>()) {
    text = &t->text;
  } else if (auto* field = o->GetComponent<engine::InputField>()) {
    text = &field->text;
  }
  if (!text)
    return Fail(c.Expected(expected, c.Say("no Text on ", "ningún Text en ") + Quote(w[2])));
  if (*text == w[3]) return Ok();
  return Fail(c.Expected(expected, Quote(*text)));
}

Outcome FillOf(ExpectContext& c, const Words& w) {
  const auto fill = ParseNumber(w[3]);
  if (!fill) return Usage(c, "expect fill PATH NUMBER");
  const std::string expected = "fill " + Word(w[2]) + " " + w[3];
  engine::Object* o = nullptr;
  if (Outcome f = Find(c, expected, w[2], o); f.kind != Outcome::Kind::Ok) return f;
  auto* image = o->GetComponent<engine::Image>();
  if (!image)
    return Fail(c.Expected(expected, c.Say("no Image on ", "ninguna Image en ") + Quote(w[2])));
  if (NearlyEqual(image->fillAmount, *fill, kFillTolerance)) return Ok();
  return Fail(c.Expected(expected, FormatNumber(image->fillAmount)));
}

// The table lets both 4 and 5 words through, so each form checks its own count here. `expect pref
// int KEY`, with 4 words, fits no form and falls through to the usage.
Outcome Pref(ExpectContext& c, const Words& w) {
  const engine::Prefs& prefs = c.runtime.GetPrefs();
  const std::size_t n = w.size();
  if (n == 4 && w[2] == "missing") {
    // Uses Find because the typed getters below return a value in any case and could not tell a
    // missing key from a stored one.
    const engine::PrefValue* value = prefs.Find(w[3]);
    if (!value) return Ok();
    return Fail(c.Expected("pref missing " + Word(w[3]), ShowPref(value)));
  }
  if (n == 5 && w[2] == "int") {
    const auto expected = ParseInt(w[4]);
    if (!expected)
      return Error(c.Say("expect pref int needs a whole number, not ",
                         "expect pref int necesita un número entero, no ") +
                   Quote(w[4]));
    const int got = prefs.GetInt(w[3]);
    if (got == *expected) return Ok();
    return Fail(c.Expected("pref int " + Word(w[3]) + " " + w[4], std::to_string(got)));
  }
  if (n == 5 && w[2] == "string") {
    const std::string got = prefs.GetString(w[3]);
    if (got == w[4]) return Ok();
    return Fail(c.Expected("pref string " + Word(w[3]) + " " + Quote(w[4]), Quote(got)));
  }
  return Usage(c, "expect pref int KEY N | expect pref string KEY TEXT | expect pref missing KEY");
}

// Looks for the first matching line after the cursor. Only a match moves the cursor, so lines
// passed over on the way can no longer be matched and a script has to expect its lines in the
// order they were logged.
Outcome LogLine(ExpectContext& c, const std::string& text, bool prefix) {
  const engine::Log& log = c.runtime.GetLog();
  const auto& lines = log.Lines();
  // The cursor counts every line written; lines no longer kept cannot match.
  const std::size_t from = c.logCursor - std::min(c.logCursor, log.Dropped());
  for (std::size_t i = from; i < lines.size(); ++i) {
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. An empty prefix therefore matches the next line, whatever it says.
    if (prefix ? lines[i].rfind(text, 0) == 0 : lines[i] == text) {
      // Converts the index back to a count of all lines written: index 25 with 100 dropped gives
      // 126, just past the match.
      c.logCursor = log.Dropped() + i + 1;
      return Ok();
    }
  }
  // The min keeps this at 0 when the cursor lies beyond the last kept line; the unsigned
  // subtraction would wrap otherwise.
  const std::size_t since = lines.size() - std::min(from, lines.size());
  std::string got = c.Say(
      "no such line among the " + std::to_string(since) + " lines logged since the previous match",
      "ninguna línea así entre las " + std::to_string(since) +
          " escritas desde la anterior coincidencia");
  if (since > 0) {
    got += c.Say("; the last of them:", "; las últimas:");
    // With 12 lines kept and 3 of them new, this shows indexes 9 to 11; with 8 new, the cap of
    // five gives 7 to 11.
    for (std::size_t i = lines.size() - std::min(since, kLogLinesShown); i < lines.size(); ++i) {
      got += "\n  " + Quote(lines[i]);
    }
  }
  return Fail(c.Expected(std::string(prefix ? "log-starts " : "log ") + Quote(text), got));
}

Outcome Log(ExpectContext& c, const Words& w) { return LogLine(c, w[2], false); }
Outcome LogStarts(ExpectContext& c, const Words& w) { return LogLine(c, w[2], true); }

Outcome Anim(ExpectContext& c, const Words& w) {
  const auto flag = ParseBool(w[4]);
  if (!flag) return Usage(c, "expect anim PATH PARAM true|false");
  const std::string expected = "anim " + Word(w[2]) + " " + Word(w[3]) + " " + w[4];
  engine::Object* o = nullptr;
  if (Outcome f = Find(c, expected, w[2], o); f.kind != Outcome::Kind::Ok) return f;
  auto* animator = o->GetComponent<engine::Animator>();
  if (!animator)
    return Fail(
        c.Expected(expected, c.Say("no Animator on ", "ningún Animator en ") + Quote(w[2])));
  // A lookup that adds nothing, so checking a misspelt parameter does not create it. A parameter
  // that is absent fails the check even when `false` is expected.
  auto it = animator->parameters.find(w[3]);
  if (it == animator->parameters.end()) {
    return Fail(c.Expected(expected, c.Say("no parameter ", "ningún parámetro ") + Quote(w[3]) +
                                         c.Say(" on that Animator", " en ese Animator")));
  }
  if (it->second == *flag) return Ok();
  return Fail(c.Expected(expected, it->second ? "true" : "false"));
}

// Takes no path, as the pause belongs to the whole runtime and not to one object.
Outcome Paused(ExpectContext& c, const Words& w) {
  const auto flag = ParseBool(w[2]);
  if (!flag) return Usage(c, "expect paused true|false");
  const bool paused = engine::AudioPaused(c.runtime);
  if (paused == *flag) return Ok();
  return Fail(c.Expected("paused " + w[2], paused ? "true" : "false"));
}

Outcome Field(ExpectContext& c, const Words& w) {
  // An unknown type name is a mistake in the script, hence an Error whether or not the object
  // exists.
  const engine::ComponentType* type = c.runtime.GetRegistry().Find(w[3]);
  if (!type)
    return Error(c.Say("there is no component type ", "no hay ningún tipo de componente ") +
                 Quote(w[3]));
  const std::string expected =
      "field " + Word(w[2]) + " " + w[3] + " " + Word(w[4]) + " " + Word(w[5]);
  engine::Object* object = c.runtime.FindPath(w[2]);
  // The object may be null here. It is passed on instead of being refused first, so that a bad
  // field name can still be reported as an Error; the Missing case then tells an absent object
  // from an absent value.
  FieldRead read = ReadField(c.runtime, object, *type, w[4]);
  switch (read.status) {
    case FieldRead::Status::BadName:
      return Error(read.message);
    case FieldRead::Status::Missing:
      return Fail(
          c.Expected(expected, object ? read.message
                                      : c.Say("no object at ", "ningún objeto en ") + Quote(w[2])));
    case FieldRead::Status::Ok:
      break;
  }
  std::string why;
  // BadExpected means that the value written in the script cannot be compared with the field, so
  // it is an Error with the reason from `why`. Only a real difference goes on to the Fail below.
  switch (Compare(read.value, w[5], why)) {
    case Comparison::Equal:
      return Ok();
    case Comparison::BadExpected:
      return Error(why);
    case Comparison::Different:
      break;
  }
  std::string got = read.value.Show();
  // A successful read can carry a remark as well, which is added in brackets after the value.
  if (!read.message.empty()) got += " (" + read.message + ")";
  return Fail(c.Expected(expected, got));
}

Outcome Position(ExpectContext& c, const Words& w) {
  const auto x = ParseNumber(w[3]), y = ParseNumber(w[4]), z = ParseNumber(w[5]);
  if (!x || !y || !z)
    return Error(c.Say("expect position needs three numbers X Y Z",
                       "expect position necesita tres números X Y Z"));
  const std::string expected = "position " + Word(w[2]) + " " + w[3] + " " + w[4] + " " + w[5];
  engine::Object* o = nullptr;
  if (Outcome f = Find(c, expected, w[2], o); f.kind != Outcome::Kind::Ok) return f;
  const engine::Vec3 p = o->Position();
  // Each axis has the margin to itself, so a point may be off on all three at once and still pass.
  if (NearlyEqual(p.x, *x, kPositionTolerance) && NearlyEqual(p.y, *y, kPositionTolerance) &&
      NearlyEqual(p.z, *z, kPositionTolerance)) {
    return Ok();
  }
  return Fail(
      c.Expected(expected, FormatNumber(p.x) + " " + FormatNumber(p.y) + " " + FormatNumber(p.z)));
}

// Does not go through Find, since no match is a count like any other: `expect count PATH 0` states
// that nothing is there.
Outcome Count(ExpectContext& c, const Words& w) {
  const auto count = ParseInt(w[3]);
  if (!count) return Usage(c, "expect count PATH N");
  const int got = c.runtime.CountPath(w[2]);
  if (got == *count) return Ok();
  return Fail(c.Expected("count " + Word(w[2]) + " " + w[3], std::to_string(got)));
}

Outcome XrRestarts(ExpectContext& c, const Words& w) {
  const auto count = ParseInt(w[2]);
  if (!count) return Usage(c, "expect xr-restarts N");
  // This is the running total, not the number since an earlier check, so a script that expects 1
  // after the first restart has to expect 2 after the second.
  const int got = engine::XrRestarts(c.runtime);
  if (got == *count) return Ok();
  return Fail(c.Expected("xr-restarts " + w[2], std::to_string(got)));
}

// Every form of `expect`, in the order the help lists them.
const Expectation kExpectations[] = {
    {"scene", 3, 3, "expect scene NAME", "la escena activa", Scene},
    {"active", 4, 4, "expect active PATH true|false", "el indicador de activo del propio objeto",
     Active},
    {"text", 4, 4, "expect text PATH TEXT", "el texto de un Text o de un campo de texto", TextOf},
    {"fill", 4, 4, "expect fill PATH NUMBER", "el relleno de una imagen, con margen de 1e-4",
     FillOf},
    {"pref", 4, 5, "expect pref int KEY N | expect pref string KEY TEXT | expect pref missing KEY",
     "el almacén, leído como lo lee la app", Pref},
    {"log", 3, 3, "expect log LINE",
     "una línea del registro posterior a la que encontró el expect log anterior", Log},
    {"log-starts", 3, 3, "expect log-starts PREFIX",
     "como log, para una línea que empieza por PREFIX", LogStarts},
    {"anim", 5, 5, "expect anim PATH PARAM true|false", "un parámetro de un Animator", Anim},
    {"paused", 3, 3, "expect paused true|false", "la pausa global del audio", Paused},
    {"field", 6, 6, "expect field PATH TYPE FIELD VALUE",
     "un campo registrado; un FIELD con puntos pasa por registros y referencias", Field},
    {"position", 6, 6, "expect position PATH X Y Z",
     "la posición del objeto en el mundo, con margen de 1e-3", Position},
    {"count", 4, 4, "expect count PATH N", "cuántos objetos vivos coinciden con PATH", Count},
    {"xr-restarts", 3, 3, "expect xr-restarts N",
     "los pares de apagar y encender del cargador de RA", XrRestarts},
};

}  // namespace

// Needs at least two words, as the second is read before any count is checked.
Outcome Expect(ExpectContext& context, const Words& w) {
  const std::string& what = w[1];
  for (const Expectation& e : kExpectations) {
    // Names are compared whole, so "log" does not catch "log-starts" and the order of the table
    // matters only for the help and the list of names.
    if (what != e.name) continue;
    // This check is what lets the handlers index their words directly.
    if (w.size() < e.minWords || w.size() > e.maxWords) return Usage(context, e.usage);
    return e.check(context, w);
  }
  // Built from the table, so a new form appears in this message without further work.
  std::string names;
  for (const Expectation& e : kExpectations)
    names += std::string(names.empty() ? "" : ", ") + e.name;
  return Error(context.Say("unknown expectation ", "no conozco la comprobación ") + Quote(what) +
               context.Say("; one of ", "; es una de ") + names);
}

// Gives two lines for each form, the usage and below it the Spanish help, indented further. It
// takes no context, so unlike the messages above it does not choose between languages.
std::string ExpectationHelp() {
  std::string out;
  for (const Expectation& e : kExpectations) {
    out += "  " + std::string(e.usage) + "\n      " + e.help + "\n";
  }
  return out;
}

}  // namespace cli
