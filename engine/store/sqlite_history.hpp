#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/history.hpp"

struct sqlite3;

namespace engine::history_table {

// The table's name in the store's database.
inline constexpr std::string_view kName = "history";

// Creates the table when the database has none yet; false with `why` otherwise.
bool Create(sqlite3* db, std::string& why);
// Whether the existing table has the columns this version writes; false with `why` otherwise.
bool CheckColumns(sqlite3* db, std::string& why);
// Reads every record, oldest first; false with `why` when a row is not a record.
bool Load(sqlite3* db, std::vector<WorkoutRecord>& records, std::string& why);
// Writes what `history` has pending inside the caller's open transaction (removing what is
// stored first when it is replacing); false with `why`, and the caller rolls back.
bool Write(sqlite3* db, const History& history, std::string& why);

}  // namespace engine::history_table
