/*
 * Turns a person's progress (name, unlock flags and workout history) into JSON and back, and
 * carries it between such a file and a store. Export runs ReadProgress, then ProgressToJson, then
 * a temporary file renamed over the target. Import runs ParseProgress on the full text, and opens
 * the store for ApplyProgress and Commit once that has succeeded. ParseProgress fills a local
 * Progress and hands it back after the last check, so a half-checked one cannot reach the store.
 */
#include "hosts/cli/progress_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/state/catalogue.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "hosts/cli/options.hpp"

namespace cli {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Written by ProgressToJson and demanded by ParseProgress; changing it would make files exported
// earlier unreadable.
constexpr std::string_view kFormat = "entrena-progreso";
// Far more than a lifetime of workouts, and small enough to read at once.
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;
// Counted in bytes, not letters: an "ñ" in UTF-8 takes two of the 200.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxIdBytes = 64;
// The minutes in one day, 1440, as the upper limit for a single workout.
constexpr double kMaxMinutes = 24 * 60;

// Renders a value on one line for an error message. Up to 40 bytes are kept whole; from 41 on, the
// first 37 are followed by "...", which makes 40 again. The replace handler keeps dump from
// throwing on text that is not valid UTF-8.
std::string Describe(const json& value) {
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// Whether `text` is printable: no control characters (UTF-8 was checked by the parser).
bool Printable(std::string_view text) {
  // The bytes must be unsigned: where char is signed, the UTF-8 bytes from 0x80 up would be
  // negative, fall below 0x20 and make accented names unprintable.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Ties the unlocks to the catalogue's own keys, so that a file cannot write to other keys of the
// store through them.
bool IsUnlockKey(std::string_view key) { return app::catalogue::FieldOfUnlockKey(key).has_value(); }

}  // namespace

// Collects what an export contains. A key that is absent from the store, or holds something other
// than an integer, is left out, so the list may be shorter than the catalogue's.
Progress ReadProgress(const engine::Prefs& prefs) {
  Progress progress;
  progress.name = prefs.GetString(app::catalogue::keys::kUsuario);
  for (const auto& row : app::catalogue::kUnlockKeys) {
    const engine::PrefValue* value = prefs.Find(row.key);
    if (value && std::holds_alternative<int>(*value)) {
      // Reduces the stored number to the two values ParseProgress accepts: 1 stays 1, and anything
      // else, such as 5, is exported as 0.
      progress.unlocks.emplace_back(std::string(row.key), std::get<int>(*value) == 1 ? 1 : 0);
    }
  }
  progress.history = prefs.GetHistory().Records();
  return progress;
}

std::string ProgressToJson(const Progress& progress) {
  // Written in reading order: what the file is first, then the person's part.
  using ordered = nlohmann::ordered_json;
  // The ordered variant keeps keys as they were inserted, so the unlocks follow the order of
  // `progress.unlocks`; plain json would sort them by name.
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

// Checks the text and builds a Progress from it, stopping at the first fault with its place and
// reason in `error`. The format and the version are required. The name, the unlocks and the
// history may be missing and are then left empty.
std::optional<Progress> ParseProgress(std::string_view text, std::string& error) {
  // With exceptions turned off, a syntax error gives a discarded value, which the next test
  // catches.
  json file = json::parse(text, nullptr, false);
  if (file.is_discarded()) {
    error = "it is not JSON (or it is cut short)";
    return std::nullopt;
  }
  if (!file.is_object()) {
    error = "expected an object at the top, got " + Describe(file);
    return std::nullopt;
  }
  // Unknown parts are refused, not skipped. Otherwise a misspelt "historal" would count as a
  // missing history, and ApplyProgress would replace the stored one with nothing.
  for (const auto& [key, value] : file.items()) {
    if (key != "formato" && key != "version" && key != "nombre" && key != "desbloqueos" &&
        key != "historial") {
      error = "\"" + key + "\": not a part of a progress file";
      return std::nullopt;
    }
  }
  // Sets `error` and gives the empty result in one step, so each check can leave with a single
  // return.
  auto fail = [&](const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return std::nullopt;
  };
  if (!file.contains("formato") || file["formato"] != kFormat) {
    return fail("formato", "expected \"" + std::string(kFormat) + "\", got " +
                               (file.contains("formato") ? Describe(file["formato"]) : "nothing"));
  }
  // A version written as 1.0 is refused too, since the parser stores it as a floating-point
  // number.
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
    // The type test has to come first: get_ref throws when the value is not a string.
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
      // The integer test is not redundant: the library compares 1.0 as equal to 1, so the
      // comparisons alone would let it through.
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
      // Rows are counted from 0, so a bad duration in the third workout is reported at
      // "historial[2].minutos".
      const std::string where = "historial[" + std::to_string(i) + "]";
      if (!row.is_object()) return fail(where, "expected an object, got " + Describe(row));
      for (const auto& [key, value] : row.items()) {
        if (key != "fecha" && key != "ejercicio" && key != "minutos") {
          return fail(where + "." + key, "not a part of a workout");
        }
      }
      // The order of these tests matters, here and for the two fields below. `row` is const, and
      // indexing a const object with a missing key is undefined, so `contains` must guard each
      // lookup; the type test then guards get_ref.
      if (!row.contains("fecha") || !row["fecha"].is_string() ||
          !engine::IsRecordTime(row["fecha"].get_ref<const std::string&>())) {
        return fail(where + ".fecha",
                    "expected a date and time \"YYYY-MM-DD HH:MM:SS\", got " +
                        (row.contains("fecha") ? Describe(row["fecha"]) : "nothing"));
      }
      // An empty id is refused, as is one of more than 64 bytes or with control characters.
      if (!row.contains("ejercicio") || !row["ejercicio"].is_string() ||
          row["ejercicio"].get_ref<const std::string&>().empty() ||
          row["ejercicio"].get_ref<const std::string&>().size() > kMaxIdBytes ||
          !Printable(row["ejercicio"].get_ref<const std::string&>())) {
        return fail(where + ".ejercicio",
                    "expected an exercise id, got " +
                        (row.contains("ejercicio") ? Describe(row["ejercicio"]) : "nothing"));
      }
      // Both ends are allowed, and so are fractions: 0, 12.5 and 1440 pass, -1 and 1440.5 do not.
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

// Puts the progress into `prefs` without committing; the caller must do that. The name is
// overwritten even when the file had none, and the history is replaced as a whole. Unlock keys
// that the file does not mention are not written, so this merges the unlocks instead of resetting
// them.
void ApplyProgress(const Progress& progress, engine::Prefs& prefs) {
  prefs.SetString(app::catalogue::keys::kUsuario, progress.name);
  for (const auto& [key, value] : progress.unlocks) prefs.SetInt(key, value);
  prefs.GetHistory().ReplaceAll(progress.history);
}

namespace {

// Opens the store of `data` for one command; nullptr after saying why.
std::unique_ptr<engine::SqlitePrefs> OpenStore(const fs::path& data, engine::Log& log,
                                               Terminal& t) {
  try {
    auto prefs = engine::SqlitePrefs::Open(data, log);
    for (const std::string& line : log.Lines()) t.err << "entrena: " << line << "\n";
    return prefs;
  } catch (const engine::PrefsLocked& e) {
    t.err << "entrena: " << e.what() << "; close it and try again" << std::endl;
    return nullptr;
  }
}

}  // namespace

int ExportProgress(const fs::path& data, const fs::path& file, Terminal& t) {
  engine::Log log;
  auto prefs = OpenStore(data, log, t);
  if (!prefs) return kExitStoreBusy;
  const Progress progress = ReadProgress(*prefs);
  const std::string text = ProgressToJson(progress);
  // Written beside the target and renamed over it, so a full disk leaves the old file whole.
  fs::path temporary = file;
  // Adding to the full target path keeps the temporary file in the target's folder, where a rename
  // can replace the target in one step.
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    // Tested while the stream is still in scope, after the flush, so a file that could not be
    // opened or fully written is removed and does not replace the target.
    if (!out) {
      const std::string why = std::strerror(errno);
      std::error_code ec;
      fs::remove(temporary, ec);
      t.err << "entrena: could not write " << file.string() << " (" << why << ")" << std::endl;
      return kExitFailed;
    }
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    t.err << "entrena: could not write " << file.string() << " (" << ec.message() << ")"
          << std::endl;
    return kExitFailed;
  }
  t.out << "entrena: progreso exportado a " << file.string() << " (" << progress.history.size()
        << (progress.history.size() == 1 ? " entrenamiento" : " entrenamientos") << ")"
        << std::endl;
  return kExitOk;
}

int ImportProgress(const fs::path& data, const fs::path& file, Terminal& t) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || fs::is_directory(file, ec)) {
    t.err << "entrena: " << file.string() << ": cannot be read ("
          << (ec ? ec.message() : "it is a folder") << "); nothing was imported" << std::endl;
    return kExitFailed;
  }
  if (size > kMaxFileBytes) {
    t.err << "entrena: " << file.string() << ": larger than a progress file can be ("
          << kMaxFileBytes / (1024 * 1024) << " MiB); nothing was imported" << std::endl;
    return kExitFailed;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Catches a file that would not open. An empty one passes, and ParseProgress then refuses it as
  // not being JSON.
  if (!in) {
    t.err << "entrena: " << file.string() << ": cannot be read; nothing was imported" << std::endl;
    return kExitFailed;
  }
  std::string error;
  const std::optional<Progress> progress = ParseProgress(text.str(), error);
  if (!progress) {
    t.err << "entrena: " << file.string() << ": " << error << "; nothing was imported" << std::endl;
    return kExitFailed;
  }
  engine::Log log;
  // Opened this late so that the store is not held, or reported as busy, for a file that would be
  // refused anyway.
  auto prefs = OpenStore(data, log, t);
  if (!prefs) return kExitStoreBusy;
  ApplyProgress(*progress, *prefs);
  if (!prefs->Commit()) {
    for (const std::string& line : log.Lines()) t.err << "entrena: " << line << "\n";
    t.err << "entrena: the store in " << data.string()
          << " could not be written; nothing was imported" << std::endl;
    // The store has rolled back; what is only in memory must not be committed on the way out.
    prefs->ForgetPending();
    return kExitFailed;
  }
  t.out << "entrena: progreso importado de " << file.string() << " (" << progress->history.size()
        << (progress->history.size() == 1 ? " entrenamiento" : " entrenamientos") << ")"
        << std::endl;
  return kExitOk;
}

}  // namespace cli
