/*
 * Turns a RecordLayout into SQL text and runs it on the caller's connection to create, verify,
 * read and write one table of records. Table and column names are pasted into the SQL because
 * SQLite cannot bind identifiers, so a layout has to pass Nameable before the other functions see
 * it; record values are bound. Failures come back as false with a message in `why`, and no
 * transaction is begun or ended here. Record order rests on the id column, which Write leaves to
 * SQLite and Load sorts by.
 */
#include "engine/store/sqlite_records.hpp"

#include <sqlite3.h>

namespace engine::records_table {

namespace {

// A prepared statement that is finalized when it goes.
class Statement {
 public:
  // SQL that fails to prepare leaves the object false, so test it before stepping. The message is
  // copied first because later calls on the connection can replace it.
  Statement(sqlite3* db, const char* sql, std::string& why) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db);
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement_); }

  explicit operator bool() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  // Steps once: SQLITE_ROW, SQLITE_DONE, or an error with `why` filled.
  int Step(std::string& why) {
    const int rc = sqlite3_step(statement_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
    return rc;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Expands `each` once per column, `$` becoming the name and `%` the SQL type. For a Text column
// title and a Number column score, "$ % NOT NULL" gives "title TEXT NOT NULL, score REAL NOT
// NULL", and "?" gives "?, ?".
std::string Joined(const RecordLayout& layout, std::string_view each) {
  std::string out;
  for (const RecordLayout::Column& column : layout.columns) {
    if (!out.empty()) out += ", ";
    for (char c : each) {
      if (c == '$') {
        out += column.name;
      } else if (c == '%') {
        out += column.kind == RecordLayout::Kind::Text ? "TEXT" : "REAL";
      } else {
        out += c;
      }
    }
  }
  return out;
}

bool RunToEnd(Statement& statement, std::string& why) {
  if (!statement) return false;
  int rc;
  while ((rc = statement.Step(why)) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

}  // namespace

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
  // The text is fetched before its byte count, so that the count is that of the UTF-8 form.
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text, sqlite3_column_bytes(statement, column))
              : std::string_view();
}

bool Nameable(const RecordLayout& layout, std::string& why) {
  auto plain = [](std::string_view name) {
    if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
  };
  bool ok = plain(layout.name) && !layout.columns.empty() && layout.name != "prefs";
  for (const RecordLayout::Column& column : layout.columns) {
    // Create puts its own id column first, so a layout column of that name would be a duplicate.
    ok = ok && plain(column.name) && column.name != "id";
  }
  if (!ok) why = "the records' layout \"" + std::string(layout.name) + "\" cannot name a table";
  return ok;
}

bool Create(sqlite3* db, const RecordLayout& layout, std::string& why) {
  const std::string sql = "CREATE TABLE IF NOT EXISTS " + std::string(layout.name) +
                          "(id INTEGER PRIMARY KEY, " + Joined(layout, "$ % NOT NULL") + ")";
  Statement create(db, sql.c_str(), why);
  return RunToEnd(create, why);
}

bool CheckColumns(sqlite3* db, const RecordLayout& layout, std::string& why) {
  // table_xinfo also lists hidden and generated columns, which table_info leaves out, so extras of
  // that sort are noticed too.
  const std::string sql = "PRAGMA table_xinfo(" + std::string(layout.name) + ")";
  Statement info(db, sql.c_str(), why);
  if (!info) return false;
  // The id first, then the layout's columns.
  auto matches = [&](sqlite3_stmt* row, std::size_t column) {
    const bool id = column == 0;
    const RecordLayout::Column* want = id ? nullptr : &layout.columns[column - 1];
    const std::string_view name = id ? "id" : want->name;
    const std::string_view type =
        id ? "INTEGER" : (want->kind == RecordLayout::Kind::Text ? "TEXT" : "REAL");
    // Fields 1 to 6 are name, type, not-null flag, default value, primary key position and hidden
    // flag. A column with a default is refused.
    return ColumnText(row, 1) == name && ColumnText(row, 2) == type &&
           sqlite3_column_int(row, 3) == (id ? 0 : 1) &&
           sqlite3_column_type(row, 4) == SQLITE_NULL &&
           sqlite3_column_int(row, 5) == (id ? 1 : 0) && sqlite3_column_int(row, 6) == 0;
  };
  const std::size_t columns = layout.columns.size() + 1;
  std::size_t column = 0;
  bool expected = true;
  int rc;
  while (expected && (rc = info.Step(why)) == SQLITE_ROW) {
    expected = column < columns && matches(info.get(), column);
    ++column;
  }
  // The count catches a table that ends early: with two layout columns `columns` is 3, and a table
  // holding just id and the first stops at 2. A table that does not exist yields no rows and fails
  // likewise.
  if (expected && rc == SQLITE_DONE && column == columns) return true;
  if (why.empty()) why = "unexpected columns in the " + std::string(layout.name) + " table";
  return false;
}

// Rows are appended as they are read, so after a failure `records` still holds those before the
// bad one.
bool Load(sqlite3* db, const RecordLayout& layout, std::vector<StoredRecord>& records,
          std::string& why) {
  const std::string sql =
      "SELECT " + Joined(layout, "$") + " FROM " + std::string(layout.name) + " ORDER BY id";
  Statement select(db, sql.c_str(), why);
  if (!select) return false;
  int rc;
  while ((rc = select.Step(why)) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    StoredRecord record;
    record.reserve(layout.columns.size());
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      // SQLite types each value rather than each column: a blob can sit in a TEXT column, and
      // non-numeric text in a REAL one.
      const int type = sqlite3_column_type(row, static_cast<int>(i));
      if (layout.columns[i].kind == RecordLayout::Kind::Text && type == SQLITE_TEXT) {
        record.emplace_back(std::string(ColumnText(row, static_cast<int>(i))));
      } else if (layout.columns[i].kind == RecordLayout::Kind::Number &&
                 (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        record.emplace_back(sqlite3_column_double(row, static_cast<int>(i)));
      } else {
        why = "a row of the " + std::string(layout.name) + " table that does not fit its columns";
        return false;
      }
    }
    records.push_back(std::move(record));
  }
  return rc == SQLITE_DONE;
}

bool Write(sqlite3* db, const RecordLayout& layout, const RecordLog& records, std::string& why) {
  if (!records.HasPending()) return true;
  const std::string table(layout.name);
  // The delete shares the caller's transaction with the inserts, so a rollback brings the old rows
  // back.
  if (records.Replacing()) {
    Statement clear(db, ("DELETE FROM " + table).c_str(), why);
    if (!RunToEnd(clear, why)) return false;
  }
  // With id left out, SQLite normally assigns one more than the largest present, so pending order
  // becomes load order.
  const std::string sql =
      "INSERT INTO " + table + "(" + Joined(layout, "$") + ") VALUES(" + Joined(layout, "?") + ")";
  Statement insert(db, sql.c_str(), why);
  if (!insert) return false;
  for (const StoredRecord& record : records.Pending()) {
    if (!layout.Fits(record)) {
      why = "a record that does not fit the columns of the " + table + " table";
      return false;
    }
    sqlite3_stmt* statement = insert.get();
    int rc = SQLITE_OK;
    for (std::size_t i = 0; rc == SQLITE_OK && i < record.size(); ++i) {
      // Parameters count from 1, whereas the result columns in Load count from 0.
      const int at = static_cast<int>(i) + 1;
      if (const std::string* text = std::get_if<std::string>(&record[i])) {
        // SQLITE_STATIC means SQLite keeps a pointer instead of a copy, so the record's string
        // must stay unchanged until the insert has run.
        rc = sqlite3_bind_text64(statement, at, text->data(), text->size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
      } else {
        // SQLite binds a NaN as NULL, which the NOT NULL column then rejects when the insert runs.
        rc = sqlite3_bind_double(statement, at, std::get<double>(record[i]));
      }
    }
    if (rc != SQLITE_OK) {
      why = sqlite3_errstr(rc);
      return false;
    }
    if (!RunToEnd(insert, why)) return false;
    // A statement that has been stepped must be reset before it takes new bindings.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  return true;
}

}  // namespace engine::records_table
