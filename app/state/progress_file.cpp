/*
 * Moves a person's progress between the preference store, a versioned JSON text and a kept copy
 * that makes an import reversible. Outgoing data runs from ReadProgress to ProgressToJson;
 * incoming text must get through ParseProgress, and ApplyProgress then writes the result without
 * checking it again. Imports and undos go through Replace, which saves the current progress aside
 * before it touches the store and commits last. Commands and the running app differ in what
 * happens after a failed commit: a command drops the pending writes, while the app keeps them and
 * reloads its state and screen.
 */
#include "app/state/progress_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/state/catalogue.hpp"
#include "app/state/progress_rules.hpp"
#include "app/state/state_controller.hpp"
#include "engine/content/json_file.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/runtime.hpp"

namespace app {

using nlohmann::json;
namespace fs = std::filesystem;
namespace rules = progress_rules;

namespace {

// Written into each export and required by ParseProgress, so changing it would make earlier
// exports and the kept undo file unreadable.
constexpr std::string_view kFormat = "entrena-progreso";

// Gate for the keys of an imported file: ApplyProgress hands them straight to SetInt, so a key let
// through here could overwrite an unrelated preference.
bool IsUnlockKey(std::string_view key) { return catalogue::FieldOfUnlockKey(key).has_value(); }

// "1 sesión", "3 sesiones".
std::string Sessions(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " sesión" : " sesiones");
}

// Leaves `replaces` and `brings` at zero; ImportAskingFirst fills them in itself.
ProgressOutcome Refusal(ProgressCode code, std::string where, std::string error) {
  return ProgressOutcome{code, std::move(where), std::move(error)};
}

// Tests for the key first because `at` throws on a missing one, and an absent part is one of the
// cases these messages describe.
std::string Got(const json& object, const char* key) {
  return object.contains(key) ? engine::Describe(object.at(key)) : "nothing";
}

// Writes `text` to `path` so that a crash leaves the old file or the new one, whole: a private
// file beside it, synced, renamed over it, and the folder synced.
bool WriteDurably(const fs::path& path, std::string_view text, std::string& why) {
  // The temporary sits in the same folder as the target because a rename is atomic only within one
  // filesystem. The process id keeps two processes from writing into the same temporary.
  fs::path temporary = path;
  temporary += ".tmp-" + std::to_string(::getpid());
  // O_TRUNC empties a leftover from an earlier run with the same process id, O_NOFOLLOW refuses a
  // symbolic link at that name, and 0600 lets only the owner read the progress.
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = true;
  // A write may take only part of the buffer, so `done` advances by what was accepted: of 100
  // bytes with 60 taken, the next call offers the last 40. An interrupted call is repeated from
  // the same place.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // pointing at an incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // The reason is copied before close, which may change errno.
  if (!ok) why = std::strerror(errno);
  // A close error counts only when nothing failed earlier, so `why` keeps the first cause. The
  // descriptor is closed either way.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // A bare file name has no parent path, so its folder is the current one. Syncing the folder
  // makes the rename itself last; its result does not alter the outcome, as the new file is
  // already in place by then.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

fs::path KeptFile(const fs::path& data) { return data / kPreviousProgressFile; }

// Keeps what the store holds now, to be put back by an undo.
ProgressOutcome KeepCurrent(const engine::Prefs& prefs, const fs::path& data) {
  if (data.empty()) return {};  // a store with no folder (tests): nothing to keep it in
  std::string why;
  if (WriteDurably(KeptFile(data), ProgressToJson(ReadProgress(prefs)), why)) return {};
  return Refusal(ProgressCode::kNotKept, "",
                 "the progress it would replace could not be kept in " + KeptFile(data).string() +
                     " (" + why + ")");
}

// The progress the last import replaced, whole (a part missing from it is empty).
std::optional<Progress> ReadKept(const fs::path& data, ProgressOutcome& why) {
  std::string text, reason;
  bool missing = false;
  if (data.empty() ||
      !engine::ReadTextFile(KeptFile(data).c_str(), kMaxProgressFileBytes, text, reason, missing)) {
    // An absent folder or file means there was no import to undo, while a file that exists but
    // can't be read reports its own reason under the same code.
    why = Refusal(ProgressCode::kNothingToUndo, "",
                  data.empty() || missing
                      ? "there is no import to undo (no " + KeptFile(data).string() + ")"
                      : KeptFile(data).string() + ": " + reason);
    return std::nullopt;
  }
  std::optional<Progress> kept = ParseProgress(text, why);
  if (!kept) {
    // The code and `where` set by ParseProgress stay as they are; only the message gains the
    // file's path, since the person did not choose this file.
    why.error = KeptFile(data).string() + ": " + why.error;
    return std::nullopt;
  }
  // ApplyProgress skips an absent part, which would leave the imported name or history in place
  // after an undo. An empty value makes it overwrite them.
  if (!kept->name) kept->name = "";
  if (!kept->history) kept->history.emplace();
  // The unlocks it does not name were not set then: they read as locked again.
  for (const auto& row : catalogue::kUnlockKeys) {
    // With 17 unlock keys and a kept file naming 5, the other 12 are added as 0. The append comes
    // after the inner loop has finished, because growing the vector would invalidate that loop's
    // iterators.
    bool named = false;
    for (const auto& [key, value] : kept->unlocks) named = named || key == row.key;
    if (!named) kept->unlocks.emplace_back(std::string(row.key), 0);
  }
  return kept;
}

// Keeps what `prefs` holds, then applies `progress` and commits; `forget` drops a failed
// commit's writes (a command that closes the store), else they stay for a later commit.
ProgressOutcome Replace(engine::Prefs& prefs, const fs::path& data, const Progress& progress,
                        bool forget) {
  // Keeping comes first: if it fails, `prefs` has not been touched and no progress is lost.
  if (ProgressOutcome kept = KeepCurrent(prefs, data); !kept.Ok()) return kept;
  ApplyProgress(progress, prefs);
  if (prefs.Commit()) return {};
  if (forget) prefs.ForgetPending();
  return Refusal(ProgressCode::kNotSaved, "",
                 forget ? "the store in " + data.string() + " could not be written"
                        : "the store could not be written; the import is kept in memory and "
                          "saved again");
}

// The store of a running app and what is on show follow what was just put in it.
void Follow(engine::Runtime& runtime) {
  // Either step is skipped when there is no controller instance or no active scene. The scene is
  // loaded again under its own name, so the person stays on the same screen.
  if (DataCtrl* data = runtime.Shared<DataCtrlShared>().instance.TryGet()) data->LoadData();
  if (const engine::Scene* active = runtime.ActiveScene()) runtime.LoadScene(active->Name());
}

}  // namespace

std::string_view CodeName(ProgressCode code) {
  // There is no default label, so compilers that warn about unhandled enumerators can point out a
  // new code. The fallback below serves only values outside the enum.
  switch (code) {
    case ProgressCode::kOk:
      return "ok";
    case ProgressCode::kTooLarge:
      return "too-large";
    case ProgressCode::kTooDeep:
      return "too-deep";
    case ProgressCode::kNotJson:
      return "not-json";
    case ProgressCode::kNotAnObject:
      return "not-an-object";
    case ProgressCode::kUnknownPart:
      return "unknown-part";
    case ProgressCode::kBadPart:
      return "bad-part";
    // Covers any version other than the supported one, older or newer, hence "other-version".
    case ProgressCode::kNewerVersion:
      return "other-version";
    case ProgressCode::kNothingToUndo:
      return "nothing-to-undo";
    case ProgressCode::kNotKept:
      return "not-kept";
    case ProgressCode::kNotSaved:
      return "not-saved";
    case ProgressCode::kAsksFirst:
      return "asks-first";
  }
  return "unknown";
}

std::string SpanishReason(const ProgressOutcome& outcome) {
  switch (outcome.code) {
    case ProgressCode::kOk:
      return "";
    case ProgressCode::kTooLarge:
      return "el archivo es demasiado grande para ser una copia de progreso";
    case ProgressCode::kTooDeep:
      return "el archivo anida listas y objetos más de lo que una copia de progreso puede";
    case ProgressCode::kNotJson:
      return "no es un archivo JSON completo";
    case ProgressCode::kNotAnObject:
      return "no es una copia de progreso de Entrena";
    case ProgressCode::kUnknownPart:
      return "«" + outcome.where + "» no forma parte de una copia de progreso";
    case ProgressCode::kBadPart:
      return "el apartado «" + outcome.where + "» no es válido";
    case ProgressCode::kNewerVersion:
      return "es de una versión de la copia de progreso que esta app no sabe leer";
    case ProgressCode::kNothingToUndo:
      return "no hay ninguna importación que deshacer";
    case ProgressCode::kNotKept:
      return "no se pudo guardar aparte el progreso que iba a reemplazar";
    case ProgressCode::kNotSaved:
      return "está en la app, pero aún no se pudo guardar en este dispositivo; se guardará en "
             "cuanto se pueda";
    case ProgressCode::kAsksFirst:
      // With `replaces` 3 and `brings` 1 this reads "reemplazará tu historial (3 sesiones) por el
      // del archivo (1 sesión)".
      return "reemplazará tu historial (" + Sessions(outcome.replaces) + ") por el del archivo (" +
             Sessions(outcome.brings) + ")";
  }
  return "";
}

Progress ReadProgress(const engine::Prefs& prefs) {
  Progress progress;
  // The name and the history are set even when empty, so a copy kept for an undo can restore an
  // empty state instead of leaving those parts out.
  progress.name = rules::FitName(prefs.GetString(catalogue::keys::kUsuario));
  for (const auto& row : catalogue::kUnlockKeys) {
    const engine::PrefValue* value = prefs.Find(row.key);
    // A key that is unset or holds another type is left out. Any integer but 1 becomes 0, so a
    // stored 2 is exported as 0, which ParseProgress accepts.
    if (value && std::holds_alternative<int>(*value)) {
      progress.unlocks.emplace_back(std::string(row.key), std::get<int>(*value) == 1 ? 1 : 0);
    }
  }
  auto& history = progress.history.emplace();
  for (const WorkoutRecord& r : Workouts(prefs)) {
    history.push_back({rules::FitRecordTime(r.when), rules::FitExercise(r.exercise),
                       rules::FitMinutes(r.minutes)});
  }
  return progress;
}

std::string ProgressToJson(const Progress& progress) {
  // Written in reading order: what the file is first, then the person's part.
  using ordered = nlohmann::ordered_json;
  // The ordered type keeps insertion order, where plain json would sort the keys by name.
  ordered file = {{"formato", kFormat}, {"version", kProgressFileVersion}};
  if (progress.name) file["nombre"] = *progress.name;
  ordered unlocks = ordered::object();
  for (const auto& [key, value] : progress.unlocks) unlocks[key] = value;
  // Written even when no key is set; an empty object reads back as naming no unlocks.
  file["desbloqueos"] = unlocks;
  if (progress.history) {
    ordered history = ordered::array();
    for (const WorkoutRecord& r : *progress.history) {
      history.push_back({{"fecha", r.when}, {"ejercicio", r.exercise}, {"minutos", r.minutes}});
    }
    file["historial"] = history;
  }
  // Accented letters stay as UTF-8 instead of escapes, and the replace handler substitutes invalid
  // bytes where the default would throw.
  return file.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<Progress> ParseProgress(std::string_view text, ProgressOutcome& why) {
  // The limits go into the parser, so oversized or deeply nested text comes back as a fault and
  // never reaches the checks below.
  engine::JsonLimits limits;
  limits.depth = kMaxProgressNesting;
  limits.bytes = kMaxProgressFileBytes;
  engine::ParsedJson parsed = engine::ParseJson(text, limits);
  // Fills `why` and yields an empty optional, so each check can refuse and return in one
  // statement.
  auto refuse = [&](ProgressCode code, std::string where, std::string error) {
    why = Refusal(code, std::move(where), std::move(error));
    return std::nullopt;
  };
  // The path serves as `where` and also opens the message, as in "historial[2].fecha: expected
  // ...".
  auto fail = [&](const std::string& where, const std::string& what) {
    return refuse(ProgressCode::kBadPart, where, where + ": " + what);
  };
  switch (parsed.fault) {
    case engine::JsonFault::kNone:
      break;
    case engine::JsonFault::kTooLarge:
      return refuse(ProgressCode::kTooLarge, "",
                    "larger than a progress file can be (" +
                        std::to_string(kMaxProgressFileBytes >> 20) + " MiB)");
    case engine::JsonFault::kTooDeep:
      return refuse(ProgressCode::kTooDeep, "",
                    "arrays and objects nest deeper than " + std::to_string(kMaxProgressNesting) +
                        " levels, more than a progress file has");
    case engine::JsonFault::kMalformed:
      return refuse(ProgressCode::kNotJson, "", "it is not JSON (or it is cut short)");
  }
  const json& file = parsed.value;
  if (!file.is_object()) {
    return refuse(ProgressCode::kNotAnObject, "",
                  "expected an object at the top, got " + engine::Describe(file));
  }
  // An unknown key refuses the whole file instead of being ignored, so a misspelt "historail" is
  // reported rather than silently importing no history.
  for (const auto& [key, value] : file.items()) {
    if (key != "formato" && key != "version" && key != "nombre" && key != "desbloqueos" &&
        key != "historial") {
      return refuse(ProgressCode::kUnknownPart, key,
                    engine::Describe(json(key)) + ": not a part of a progress file");
    }
  }
  // The `contains` test must come first: on a const object, `[]` with a missing key is undefined
  // behaviour. The row checks further down rely on the same order.
  if (!file.contains("formato") || file["formato"] != kFormat) {
    return fail("formato",
                "expected \"" + std::string(kFormat) + "\", got " + Got(file, "formato"));
  }
  // A number written as 1.0 is a floating-point value in this library and is refused, as is the
  // string "1".
  if (!file.contains("version") || !file["version"].is_number_integer()) {
    return fail("version", "expected a whole number, got " + Got(file, "version"));
  }
  // Read as long long because narrowing to int could turn 4294967297 into 1 and let it pass.
  if (file["version"].get<long long>() != kProgressFileVersion) {
    return refuse(ProgressCode::kNewerVersion, "version",
                  "version: this version of Entrena reads version " +
                      std::to_string(kProgressFileVersion) + ", the file is version " +
                      Got(file, "version"));
  }

  Progress progress;
  if (file.contains("nombre")) {
    const json& name = file["nombre"];
    // The type test guards get_ref, which throws when the value is not a string.
    if (!name.is_string() || !rules::IsName(name.get_ref<const std::string&>())) {
      return fail("nombre", "expected a name of at most " + std::to_string(rules::kMaxNameBytes) +
                                " bytes, got " + engine::Describe(name));
    }
    progress.name = name.get<std::string>();
  }
  if (file.contains("desbloqueos")) {
    const json& unlocks = file["desbloqueos"];
    if (!unlocks.is_object())
      return fail("desbloqueos", "expected an object, got " + engine::Describe(unlocks));
    for (const auto& [key, value] : unlocks.items()) {
      const std::string where = "desbloqueos." + key;
      if (!IsUnlockKey(key)) return fail(where, "not an unlock key of Entrena");
      // The type test is needed besides the comparison, since 1.0 compares equal to 1.
      if (!value.is_number_integer() || (value != 0 && value != 1)) {
        return fail(where, "expected 0 or 1, got " + engine::Describe(value));
      }
      progress.unlocks.emplace_back(key, value.get<int>());
    }
  }
  if (file.contains("historial")) {
    const json& history = file["historial"];
    if (!history.is_array()) {
      return fail("historial", "expected a list, got " + engine::Describe(history));
    }
    // From here the history counts as given, even with no rows: "historial": [] clears the stored
    // sessions on import, while leaving the key out keeps them.
    auto& records = progress.history.emplace();
    for (std::size_t i = 0; i < history.size(); ++i) {
      const json& row = history[i];
      const std::string where = "historial[" + std::to_string(i) + "]";
      if (!row.is_object()) return fail(where, "expected an object, got " + engine::Describe(row));
      for (const auto& [key, value] : row.items()) {
        if (key != "fecha" && key != "ejercicio" && key != "minutos") {
          return fail(where + "." + key, "not a part of a workout");
        }
      }
      if (!row.contains("fecha") || !row["fecha"].is_string() ||
          !rules::IsRecordTime(row["fecha"].get_ref<const std::string&>())) {
        return fail(where + ".fecha",
                    "expected a date and time \"YYYY-MM-DD HH:MM:SS\", got " + Got(row, "fecha"));
      }
      if (!row.contains("ejercicio") || !row["ejercicio"].is_string() ||
          !rules::IsExercise(row["ejercicio"].get_ref<const std::string&>())) {
        return fail(where + ".ejercicio", "expected an exercise id of at most " +
                                              std::to_string(rules::kMaxExerciseBytes) +
                                              " bytes, got " + Got(row, "ejercicio"));
      }
      // Whole and fractional numbers both pass the type test; IsMinutes then decides on the range.
      if (!row.contains("minutos") || !row["minutos"].is_number() ||
          !rules::IsMinutes(row["minutos"].get<double>())) {
        return fail(where + ".minutos", "expected minutes from 0 to " +
                                            std::to_string(int(rules::kMaxMinutes)) + ", got " +
                                            Got(row, "minutos"));
      }
      records.push_back({row["fecha"].get<std::string>(), row["ejercicio"].get<std::string>(),
                         row["minutos"].get<double>()});
    }
  }
  return progress;
}

// Only sets values; nothing is committed here, so the caller decides whether a failed commit keeps
// or drops them. The values are expected to have come through ParseProgress or ReadProgress.
void ApplyProgress(const Progress& progress, engine::Prefs& prefs) {
  if (progress.name) prefs.SetString(catalogue::keys::kUsuario, *progress.name);
  for (const auto& [key, value] : progress.unlocks) prefs.SetInt(key, value);
  if (progress.history) ReplaceWorkouts(prefs, *progress.history);
}

ProgressOutcome ImportIntoStore(engine::Prefs& prefs, const fs::path& data,
                                const Progress& progress) {
  return Replace(prefs, data, progress, true);
}

ProgressOutcome UndoImportInStore(engine::Prefs& prefs, const fs::path& data) {
  ProgressOutcome why;
  // The kept copy must be in memory before Replace runs, because Replace overwrites that same
  // file. With A kept and B stored, the undo leaves A stored and B kept, and another undo swaps
  // them back.
  const std::optional<Progress> kept = ReadKept(data, why);
  if (!kept) return why;
  ProgressOutcome done = Replace(prefs, data, *kept, true);
  // Only this failure needs the repair: with kNotKept the file was never replaced, because
  // WriteDurably fails only before its rename takes effect.
  if (done.code == ProgressCode::kNotSaved) {
    // The store holds what it held: so does the kept file again.
    std::string ignored;
    WriteDurably(KeptFile(data), ProgressToJson(*kept), ignored);
  }
  return done;
}

ProgressOutcome ImportIntoRunningApp(engine::Runtime& runtime, const Progress& progress) {
  // Passing false leaves the writes pending after a failed commit, so a kNotSaved import is still
  // what the app shows and later saves.
  ProgressOutcome done =
      Replace(runtime.GetPrefs(), runtime.Shared<engine::Paths>().data, progress, false);
  // Unless nothing was changed, the store's copy now holds the import: what is on show follows.
  if (done.code != ProgressCode::kNotKept) Follow(runtime);
  return done;
}

std::size_t SessionsReplaced(const engine::Prefs& prefs, const Progress& progress) {
  // Counts the stored sessions, not the file's: a file with an empty history still replaces all 12
  // of 12 stored.
  return progress.history ? Workouts(prefs).size() : 0;
}

ProgressOutcome ImportAskingFirst(engine::Runtime& runtime, const Progress& progress,
                                  std::optional<std::size_t> agreed) {
  const std::size_t replaces = SessionsReplaced(runtime.GetPrefs(), progress);
  // An empty `agreed` never equals a count, so a first call asks. Agreeing to 3 when 5 are now
  // stored asks again with 5, because consent holds only for the number shown.
  if (replaces > 0 && agreed != replaces) {
    ProgressOutcome ask = Refusal(ProgressCode::kAsksFirst, "",
                                  "it would replace the " + std::to_string(replaces) +
                                      " stored sessions, which the person has not agreed to");
    ask.replaces = replaces;
    // The history is surely present here, since SessionsReplaced gives zero without one.
    ask.brings = progress.history->size();
    return ask;
  }
  return ImportIntoRunningApp(runtime, progress);
}

ProgressOutcome UndoImportInRunningApp(engine::Runtime& runtime) {
  ProgressOutcome why;
  const std::optional<Progress> kept = ReadKept(runtime.Shared<engine::Paths>().data, why);
  if (!kept) return why;
  // Goes ahead without asking, even when sessions are replaced. ReadKept has already loaded the
  // copy that this import's own keeping step overwrites. After kNotSaved the kept file is left as
  // newly written, because the undone state stays in memory for a later commit.
  return ImportIntoRunningApp(runtime, *kept);
}

}  // namespace app
