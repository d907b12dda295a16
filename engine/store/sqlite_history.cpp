/*
 * Keeps workout history in one SQLite table through a connection passed in by the caller. Create
 * makes the table if it is absent, CheckColumns compares its layout with the expected one, Load
 * reads the rows in id order, and Write stores what a History holds as pending. Each returns false
 * on failure with the reason in `why`, and Statement releases the prepared statements on every
 * path.
 */
#include "engine/store/sqlite_history.hpp"

#include <sqlite3.h>

namespace engine::history_table {

namespace {

// A prepared statement that is finalized when it goes.
class Statement {
 public:
  // A failed prepare leaves a null statement, which the bool test reports and the destructor's
  // finalize ignores.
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

// The view points into SQLite's own memory, so copy it before the next step or finalize. NULL
// gives an empty view.
std::string_view Text(sqlite3_stmt* statement, int column) {
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text, sqlite3_column_bytes(statement, column))
              : std::string_view();
}

bool RunToEnd(Statement& statement, std::string& why) {
  if (!statement) return false;
  int rc;
  while ((rc = statement.Step(why)) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

}  // namespace

bool Create(sqlite3* db, std::string& why) {
  Statement create(db,
                   "CREATE TABLE IF NOT EXISTS history(id INTEGER PRIMARY KEY, at TEXT NOT NULL, "
                   "exercise TEXT NOT NULL, minutes REAL NOT NULL)",
                   why);
  return RunToEnd(create, why);
}

// Create leaves an existing table as it is, so its layout is compared here, column by column and
// in order. A fifth column arrives with `column` at 4 and fails; a missing table yields no rows,
// so `column` stays 0 and fails too.
bool CheckColumns(sqlite3* db, std::string& why) {
  struct Column {
    std::string_view name, type;
    int notNull, primaryKey;
  };
  static constexpr Column kColumns[] = {{"id", "INTEGER", 0, 1},
                                        {"at", "TEXT", 1, 0},
                                        {"exercise", "TEXT", 1, 0},
                                        {"minutes", "REAL", 1, 0}};
  Statement info(db, "PRAGMA table_xinfo(history)", why);
  if (!info) return false;
  std::size_t column = 0;
  bool expected = true;
  int rc;
  while (expected && (rc = info.Step(why)) == SQLITE_ROW) {
    sqlite3_stmt* row = info.get();
    expected = column < std::size(kColumns);
    if (!expected) break;
    const Column& want = kColumns[column++];
    expected = Text(row, 1) == want.name && Text(row, 2) == want.type &&
               sqlite3_column_int(row, 3) == want.notNull &&
               sqlite3_column_type(row, 4) == SQLITE_NULL &&
               sqlite3_column_int(row, 5) == want.primaryKey && sqlite3_column_int(row, 6) == 0;
  }
  if (expected && rc == SQLITE_DONE && column == std::size(kColumns)) return true;
  if (why.empty()) why = "unexpected columns in the history table";
  return false;
}

bool Load(sqlite3* db, std::vector<WorkoutRecord>& records, std::string& why) {
  Statement select(db, "SELECT at, exercise, minutes FROM history ORDER BY id", why);
  if (!select) return false;
  int rc;
  while ((rc = select.Step(why)) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    // Types are tested before the reads because SQLite would otherwise convert the values
    // silently. On failure, rows already appended stay in `records`.
    const int minutesType = sqlite3_column_type(row, 2);
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_TEXT ||
        (minutesType != SQLITE_FLOAT && minutesType != SQLITE_INTEGER)) {
      why = "a history row that is not a workout";
      return false;
    }
    records.push_back(
        {std::string(Text(row, 0)), std::string(Text(row, 1)), sqlite3_column_double(row, 2)});
  }
  return rc == SQLITE_DONE;
}

// Begins no transaction itself: after a failure, the delete and earlier inserts stand unless the
// caller rolls back.
bool Write(sqlite3* db, const History& history, std::string& why) {
  if (!history.HasPending()) return true;
  if (history.Replacing()) {
    Statement clear(db, "DELETE FROM history", why);
    if (!RunToEnd(clear, why)) return false;
  }
  Statement insert(db, "INSERT INTO history(at, exercise, minutes) VALUES(?1, ?2, ?3)", why);
  if (!insert) return false;
  for (const WorkoutRecord& record : history.Pending()) {
    sqlite3_stmt* statement = insert.get();
    // SQLITE_STATIC makes no copy, so the record's strings must stay unchanged until the statement
    // has run.
    int rc = sqlite3_bind_text64(statement, 1, record.when.data(), record.when.size(),
                                 SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) {
      rc = sqlite3_bind_text64(statement, 2, record.exercise.data(), record.exercise.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
    }
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(statement, 3, record.minutes);
    if (rc != SQLITE_OK) {
      why = sqlite3_errstr(rc);
      return false;
    }
    if (!RunToEnd(insert, why)) return false;
    // A statement that has been stepped must be reset before the next record can be bound.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  return true;
}

}  // namespace engine::history_table
