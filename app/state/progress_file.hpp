#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state/workout_record.hpp"
#include "engine/core/prefs.hpp"

namespace engine {
class Runtime;
}

namespace app {

// A person's progress as an export writes it and an import reads it: the name, the unlock flags
// and the workout history. A part the file leaves out is left as the store holds it.
struct Progress {
  std::optional<std::string> name;
  std::vector<std::pair<std::string, int>> unlocks;  // unlock key -> 0 or 1
  std::optional<std::vector<WorkoutRecord>> history;
};

// The version of the file's shape that this program writes and reads.
inline constexpr int kProgressFileVersion = 1;
// The largest progress file read: far more than a lifetime of workouts.
inline constexpr std::size_t kMaxProgressFileBytes = std::size_t{16} << 20;
// Arrays and objects inside each other in a progress file (its own shape needs three).
inline constexpr int kMaxProgressNesting = 8;
// The file beside the store that keeps the progress the last import replaced.
inline constexpr std::string_view kPreviousProgressFile = "progreso-anterior.json";

// Why an import or an undo did not happen, or did not happen whole.
enum class ProgressCode {
  kOk,
  kTooLarge,       // the file is larger than a progress file can be
  kTooDeep,        // arrays and objects nest deeper than a progress file's
  kNotJson,        // not JSON, or cut short
  kNotAnObject,    // the top value is not an object
  kUnknownPart,    // a key that is no part of a progress file
  kBadPart,        // a part of the file is not right (`where` names it)
  kNewerVersion,   // a version this program does not read
  kNothingToUndo,  // no import has been made here yet
  kNotKept,        // the progress it would replace could not be kept aside; nothing was changed
  kNotSaved,       // applied, but the store could not be written (yet)
  kAsksFirst,      // it would replace stored sessions the person has not agreed to replace
};

struct ProgressOutcome {
  ProgressCode code = ProgressCode::kOk;
  std::string where;  // the part at fault ("historial[2].fecha"), for kUnknownPart and kBadPart
  std::string error;  // the whole reason in English, for the terminal and the log
  // For kAsksFirst: the stored sessions the import would replace, and the file's own.
  std::size_t replaces = 0;
  std::size_t brings = 0;

  bool Ok() const { return code == ProgressCode::kOk; }
};

// The code as the page receives it ("too-large", "bad-part", ...).
std::string_view CodeName(ProgressCode code);
// The reason in the app's words, for the page ("el apartado «historial[0].fecha» no es
// válido"); the one place these texts are made.
std::string SpanishReason(const ProgressOutcome& outcome);

// What the store holds: "Usuario", every unlock key that is set, the history; each value made
// to the rules of progress_rules.hpp, so that what is exported always reads back.
Progress ReadProgress(const engine::Prefs& prefs);
// The versioned JSON text of `progress` (the parts it has).
std::string ProgressToJson(const Progress& progress);
// Reads and checks a whole progress file's text; nothing, with `why` saying the first thing
// wrong and where, when any part of it is not right.
std::optional<Progress> ParseProgress(std::string_view text, ProgressOutcome& why);
// Puts `progress` in the store, to be made durable by one commit: the parts the file gives
// (the name, the unlock keys it names, its history in place of the stored one).
void ApplyProgress(const Progress& progress, engine::Prefs& prefs);

// Imports `progress` into the store of a command: keeps what it replaces in the data folder
// `data`, applies it and commits. Anything short of kOk leaves the store as it was.
ProgressOutcome ImportIntoStore(engine::Prefs& prefs, const std::filesystem::path& data,
                                const Progress& progress);
// Puts back the progress the last import replaced (keeping, in its turn, what it replaces, so
// a second undo redoes the import).
ProgressOutcome UndoImportInStore(engine::Prefs& prefs, const std::filesystem::path& data);

// The same in a running app, whose data folder is its paths': the kept state controller and the
// screen on show then follow the store, so nothing older is written back over it. kNotSaved
// means the import stays in memory and is saved by a later commit.
ProgressOutcome ImportIntoRunningApp(engine::Runtime& runtime, const Progress& progress);

// The stored sessions that importing `progress` would put its own history in place of: the
// whole stored history when the file brings one, else none.
std::size_t SessionsReplaced(const engine::Prefs& prefs, const Progress& progress);
// The page's import: one that replaces stored sessions is made only when the person agreed to
// replace as many as it would (`agreed`, the count they were told); else nothing changes and
// the outcome is kAsksFirst with the counts to ask with. One that replaces none goes ahead.
ProgressOutcome ImportAskingFirst(engine::Runtime& runtime, const Progress& progress,
                                  std::optional<std::size_t> agreed);
ProgressOutcome UndoImportInRunningApp(engine::Runtime& runtime);

}  // namespace app
