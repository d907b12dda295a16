#pragma once

// The durable store a front end's app instance opens when it is given none.

#include <filesystem>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/prefs.hpp"

namespace host {

// Opens the store of the data folder `data`, keeping the app's workouts beside the keys
// (app::kWorkoutHistory): the SQLite store natively
// (durable_prefs_sqlite.cpp), the browser's storage in the phone build (hosts/wasm). Throws
// engine::PrefsLocked when another process holds the folder; says in `log` what it had to do.
std::unique_ptr<engine::Prefs> OpenDurablePrefs(const std::filesystem::path& data,
                                                engine::Log& log);

}  // namespace host
