#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records.hpp"

struct sqlite3;
struct sqlite3_stmt;

// The store's table of records: named after the layout, an INTEGER PRIMARY KEY id that keeps
// their order, then one NOT NULL column per column of the layout (TEXT or REAL).
namespace engine::records_table {

// The text of a row's column ("" for NULL), as long as the row is the statement's.
std::string_view ColumnText(sqlite3_stmt* statement, int column);
// Whether the layout's names can name a table and its columns (plain lowercase identifiers).
bool Nameable(const RecordLayout& layout, std::string& why);
// Creates the table when the database has none yet; false with `why` otherwise.
bool Create(sqlite3* db, const RecordLayout& layout, std::string& why);
// Whether the existing table has the columns `layout` gives; false with `why` otherwise.
bool CheckColumns(sqlite3* db, const RecordLayout& layout, std::string& why);
// Reads every record, oldest first; false with `why` when a row does not fit the layout.
bool Load(sqlite3* db, const RecordLayout& layout, std::vector<StoredRecord>& records,
          std::string& why);
// Writes what `records` has pending inside the caller's open transaction (removing what is
// stored first when it is replacing); false with `why`, and the caller rolls back.
bool Write(sqlite3* db, const RecordLayout& layout, const RecordLog& records, std::string& why);

}  // namespace engine::records_table
