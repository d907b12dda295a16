#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/history.hpp"
#include "engine/core/prefs.hpp"

namespace engine {
class Runtime;
}

namespace host {

// A person's progress as `entrena export` writes it and `entrena import` reads it: the name,
// the unlock flags and the workout history.
struct Progress {
  std::string name;
  std::vector<std::pair<std::string, int>> unlocks;  // unlock key -> 0 or 1
  std::vector<engine::WorkoutRecord> history;
};

// The version of the file's shape that this program writes and reads.
inline constexpr int kProgressFileVersion = 1;
// The largest progress file read: far more than a lifetime of workouts.
inline constexpr std::size_t kMaxProgressFileBytes = std::size_t{16} << 20;

// What the store holds: "Usuario", every unlock key that is set, the history.
Progress ReadProgress(const engine::Prefs& prefs);
// The versioned JSON text of `progress`.
std::string ProgressToJson(const Progress& progress);
// Reads and checks a whole progress file's text; nothing, with `error` naming the first thing
// wrong and where ("history[2].minutes: ..."), when any part of it is not right.
std::optional<Progress> ParseProgress(std::string_view text, std::string& error);
// Puts `progress` in the store, to be made durable by one commit: the name, the unlock keys the
// file gives, and its history in place of the stored one.
void ApplyProgress(const Progress& progress, engine::Prefs& prefs);
// Puts `progress` in the store of a running app and commits it; the kept state controller and
// the screen on show then follow the store, so nothing older is written back over it. Returns
// "" once it is durable, else why not: the import then stays in memory for a later commit.
std::string ImportIntoRunningApp(engine::Runtime& runtime, const Progress& progress);

}  // namespace host
