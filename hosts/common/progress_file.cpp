/*
 * Moves a person's progress between the preference store, a Progress value and versioned JSON
 * text. Export runs ReadProgress and then ProgressToJson; import runs ParseProgress, which checks
 * the whole text before anything is stored, and then ApplyProgress. ImportIntoRunningApp wraps
 * that last step for a live runtime: it commits the store, then makes the state controller and the
 * active scene read it again. The writer and the parser share the same key names and version
 * number, so a change to the file's shape has to be made in both.
 */
#include "hosts/common/progress_file.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "engine/core/runtime.hpp"

namespace host {

using nlohmann::json;

namespace {

constexpr std::string_view kFormat = "entrena-progreso";
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxIdBytes = 64;
constexpr double kMaxMinutes = 24 * 60;

// Shortens a value for an error message: a dump over 40 bytes keeps 37 and gains three dots. The
// replace handler matters because dump would otherwise throw on text that is not valid UTF-8.
std::string Describe(const json& value) {
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// Whether `text` is printable: no control characters (UTF-8 was checked by the parser).
bool Printable(std::string_view text) {
  // The bytes are read as unsigned: where char is signed, the bytes of an accented letter would be
  // negative, fall below 0x20 and be taken for control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool IsUnlockKey(std::string_view key) { return app::catalogue::FieldOfUnlockKey(key).has_value(); }

}  // namespace

Progress ReadProgress(const engine::Prefs& prefs) {
  Progress progress;
  progress.name = prefs.GetString(app::catalogue::keys::kUsuario);
  for (const auto& row : app::catalogue::kUnlockKeys) {
    const engine::PrefValue* value = prefs.Find(row.key);
    // A key that is unset or holds another type is left out of the export. An integer other than 1
    // is written as 0, because ParseProgress accepts nothing but 0 and 1.
    if (value && std::holds_alternative<int>(*value)) {
      progress.unlocks.emplace_back(std::string(row.key), std::get<int>(*value) == 1 ? 1 : 0);
    }
  }
  progress.history = prefs.GetHistory().Records();
  return progress;
}

std::string ProgressToJson(const Progress& progress) {
  // Written in reading order: what the file is first, then the person's part.
  using ordered = nlohmann::ordered_json;
  // Starting from an explicit object, and below from an explicit array, makes empty progress print
  // as {} and []. A default value would print as null, which ParseProgress refuses.
  ordered unlocks = ordered::object();
  for (const auto& [key, value] : progress.unlocks) unlocks[key] = value;
  ordered history = ordered::array();
  for (const engine::WorkoutRecord& r : progress.history) {
    history.push_back({{"fecha", r.when}, {"ejercicio", r.exercise}, {"minutos", r.minutes}});
  }
  const ordered file = {{"formato", kFormat},
                        {"version", kProgressFileVersion},
                        {"nombre", progress.name},
                        {"desbloqueos", unlocks},
                        {"historial", history}};
  return file.dump(2) + "\n";
}

// Works on a local Progress and returns it only at the end, so a bad row late in the history
// yields nothing rather than half an import. Checks run from the outside in: JSON syntax,
// top-level keys, format, version, then each part. The name, unlocks and history may each be
// absent, and are then left empty in the result.
std::optional<Progress> ParseProgress(std::string_view text, std::string& error) {
  // With exceptions turned off, a syntax error comes back as a discarded value instead of being
  // thrown.
  json file = json::parse(text, nullptr, false);
  if (file.is_discarded()) {
    error = "it is not JSON (or it is cut short)";
    return std::nullopt;
  }
  if (!file.is_object()) {
    error = "expected an object at the top, got " + Describe(file);
    return std::nullopt;
  }
  for (const auto& [key, value] : file.items()) {
    if (key != "formato" && key != "version" && key != "nombre" && key != "desbloqueos" &&
        key != "historial") {
      error = "\"" + key + "\": not a part of a progress file";
      return std::nullopt;
    }
  }
  // Records the error and returns nullopt, so a check can refuse the file in a single return
  // statement.
  auto fail = [&](const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return std::nullopt;
  };
  if (!file.contains("formato") || file["formato"] != kFormat) {
    return fail("formato", "expected \"" + std::string(kFormat) + "\", got " +
                               (file.contains("formato") ? Describe(file["formato"]) : "nothing"));
  }
  // Only an integer literal passes: 1.0 is a floating-point number to the parser and is refused.
  if (!file.contains("version") || !file["version"].is_number_integer()) {
    return fail("version", "expected a whole number, got " +
                               (file.contains("version") ? Describe(file["version"]) : "nothing"));
  }
  if (file["version"].get<long long>() != kProgressFileVersion) {
    return fail("version", "this version of Entrena reads version " +
                               std::to_string(kProgressFileVersion) + ", the file is version " +
                               Describe(file["version"]));
  }

  Progress progress;
  if (file.contains("nombre")) {
    const json& name = file["nombre"];
    // The type test has to come first, because get_ref throws when the value is not a string. The
    // date and exercise checks below rely on the same order.
    if (!name.is_string() || name.get_ref<const std::string&>().size() > kMaxNameBytes ||
        !Printable(name.get_ref<const std::string&>())) {
      return fail("nombre", "expected a name of at most " + std::to_string(kMaxNameBytes) +
                                " bytes without control characters, got " + Describe(name));
    }
    progress.name = name.get<std::string>();
  }
  if (file.contains("desbloqueos")) {
    const json& unlocks = file["desbloqueos"];
    if (!unlocks.is_object())
      return fail("desbloqueos", "expected an object, got " + Describe(unlocks));
    for (const auto& [key, value] : unlocks.items()) {
      const std::string where = "desbloqueos." + key;
      if (!IsUnlockKey(key)) return fail(where, "not an unlock key of Entrena");
      // true and false are refused too, as JSON booleans are not integers to the parser.
      if (!value.is_number_integer() || (value != 0 && value != 1)) {
        return fail(where, "expected 0 or 1, got " + Describe(value));
      }
      progress.unlocks.emplace_back(key, value.get<int>());
    }
  }
  if (file.contains("historial")) {
    const json& history = file["historial"];
    if (!history.is_array()) return fail("historial", "expected a list, got " + Describe(history));
    for (std::size_t i = 0; i < history.size(); ++i) {
      const json& row = history[i];
      const std::string where = "historial[" + std::to_string(i) + "]";
      if (!row.is_object()) return fail(where, "expected an object, got " + Describe(row));
      for (const auto& [key, value] : row.items()) {
        if (key != "fecha" && key != "ejercicio" && key != "minutos") {
          return fail(where + "." + key, "not a part of a workout");
        }
      }
      if (!row.contains("fecha") || !row["fecha"].is_string() ||
          !engine::IsRecordTime(row["fecha"].get_ref<const std::string&>())) {
        return fail(where + ".fecha",
                    "expected a date and time \"YYYY-MM-DD HH:MM:SS\", got " +
                        (row.contains("fecha") ? Describe(row["fecha"]) : "nothing"));
      }
      if (!row.contains("ejercicio") || !row["ejercicio"].is_string() ||
          row["ejercicio"].get_ref<const std::string&>().empty() ||
          row["ejercicio"].get_ref<const std::string&>().size() > kMaxIdBytes ||
          !Printable(row["ejercicio"].get_ref<const std::string&>())) {
        return fail(where + ".ejercicio",
                    "expected an exercise id, got " +
                        (row.contains("ejercicio") ? Describe(row["ejercicio"]) : "nothing"));
      }
      if (!row.contains("minutos") || !row["minutos"].is_number() ||
          !(row["minutos"].get<double>() >= 0 && row["minutos"].get<double>() <= kMaxMinutes)) {
        return fail(where + ".minutos",
                    "expected minutes from 0 to " + std::to_string(int(kMaxMinutes)) + ", got " +
                        (row.contains("minutos") ? Describe(row["minutos"]) : "nothing"));
      }
      progress.history.push_back({row["fecha"].get<std::string>(),
                                  row["ejercicio"].get<std::string>(),
                                  row["minutos"].get<double>()});
    }
  }
  return progress;
}

// Changes the store without committing, so the caller decides when it becomes durable. The name
// and the history are replaced even when they are empty, while an unlock key missing from
// `progress` keeps its stored value.
void ApplyProgress(const Progress& progress, engine::Prefs& prefs) {
  prefs.SetString(app::catalogue::keys::kUsuario, progress.name);
  for (const auto& [key, value] : progress.unlocks) prefs.SetInt(key, value);
  prefs.GetHistory().ReplaceAll(progress.history);
}

// The order matters: the store has to hold the import before LoadData reads it, and the controller
// has to be up to date before the scene loads again and shows its state. A failed commit does not
// stop the refresh; it only changes the text returned.
std::string ImportIntoRunningApp(engine::Runtime& runtime, const Progress& progress) {
  engine::Prefs& prefs = runtime.GetPrefs();
  ApplyProgress(progress, prefs);
  const bool saved = prefs.Commit();
  // Either way the store's copy now holds the import, and what is on show follows it.
  if (app::DataCtrl* data = runtime.Shared<app::DataCtrlShared>().instance.TryGet()) {
    data->LoadData();
  }
  if (const engine::Scene* active = runtime.ActiveScene()) runtime.LoadScene(active->Name());
  return saved ? ""
               : "the store could not be written; the import is kept in memory and saved again";
}

}  // namespace host
