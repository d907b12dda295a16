/*
 * Binds the durable store to SQLite, passing the app's workout history so that workouts are kept
 * beside the keys.
 */
#include "app/state/workout_record.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "hosts/common/durable_prefs.hpp"

namespace host {

std::unique_ptr<engine::Prefs> OpenDurablePrefs(const std::filesystem::path& data,
                                                engine::Log& log) {
  return engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory);
}

}  // namespace host
