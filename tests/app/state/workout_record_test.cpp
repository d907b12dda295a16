/*
 * Checks how workouts are kept in the SQLite store, on real files in temporary folders. Raw SQL
 * prepares files as a store may find them, or looks at what one wrote, while the app's functions
 * read and add workouts through SqlitePrefs. Stores are closed and reopened between steps, so a
 * value that comes back has been through the disk.
 */
#include "app/state/workout_record.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"

namespace {

namespace fs = std::filesystem;
using app::WorkoutRecord;
using engine::Log;
using engine::SqlitePrefs;
using reliability::TempDir;

const WorkoutRecord kMonday{"2026-12-21 18:05:00", "abs", 5};
// The fraction is one that binary floating point holds exactly, so comparing for equality after a
// trip through the database is sound.
const WorkoutRecord kTuesday{"2026-12-22 07:30:10", "bicicleta", 10.25};

constexpr const char* kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";
// The history table as stores have held it since it was first written.
constexpr const char* kHistoryTable =
    "CREATE TABLE history(id INTEGER PRIMARY KEY, at TEXT NOT NULL, exercise TEXT NOT NULL, "
    "minutes REAL NOT NULL)";

// Runs `sql` on `file`; with `rows`, collects the first column of each row.
void Sql(const fs::path& file, const std::string& sql, std::vector<std::string>* rows = nullptr) {
  // Uses SQLite directly and not the store class, so the file is built and inspected independently
  // of the code under test. Call it with no store open on the file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  auto collect = [](void* out, int, char** values, char**) {
    static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "NULL");
    return 0;
  };
  // The lambda captures nothing, so the plus sign can turn it into the plain function pointer that
  // SQLite takes; the vector travels as the callback's user pointer. One call may hold several
  // statements, and their rows land in the same vector in order.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), rows ? +collect : nullptr, rows, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

class WorkoutStoreTest : public testing::Test {
 protected:
  fs::path File() const { return dir_.path() / "prefs.sqlite3"; }
  std::unique_ptr<SqlitePrefs> Open() {
    return SqlitePrefs::Open(dir_.path(), log_, app::kWorkoutHistory);
  }

  TempDir dir_;
  Log log_;
};

// No Commit is called here: closing the store at the end of the block has to save the added
// workout. Equal workouts are kept as separate rows, so Monday appears twice.
TEST_F(WorkoutStoreTest, AStoredHistoryReadsAsWorkoutsAndANewStoreWritesTheSameTable) {
  Sql(File(),
      std::string(kPrefsTable) + kHistoryTable +
          "; INSERT INTO history(at, exercise, minutes) VALUES"
          "('2026-12-21 18:05:00', 'abs', 5), ('2026-12-22 07:30:10', 'bicicleta', 10.25);");
  {
    auto prefs = Open();
    EXPECT_EQ(app::Workouts(*prefs), (std::vector<WorkoutRecord>{kMonday, kTuesday}));
    app::AddWorkout(*prefs, kMonday);
  }
  EXPECT_EQ(app::Workouts(*Open()), (std::vector<WorkoutRecord>{kMonday, kTuesday, kMonday}));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());

  TempDir fresh;
  {
    auto prefs = SqlitePrefs::Open(fresh.path(), log_, app::kWorkoutHistory);
    app::AddWorkout(*prefs, kTuesday);
  }
  std::vector<std::string> rows;
  // The first row is the table's own CREATE text, which SQLite stores as it was written, so any
  // change to the table's definition shows here. The second shows that minutes are stored as a
  // real number.
  Sql(fresh.path() / "prefs.sqlite3",
      "SELECT sql FROM sqlite_schema WHERE name = 'history';"
      "SELECT at || ' ' || exercise || ' ' || typeof(minutes) || ' ' || minutes FROM history;",
      &rows);
  EXPECT_EQ(rows,
            (std::vector<std::string>{kHistoryTable, "2026-12-22 07:30:10 bicicleta real 10.25"}));
}

// A file with a valid prefs table and no history is an older store, not a broken one: it is
// extended in place and nothing is logged.
TEST_F(WorkoutStoreTest, AStoreFromBeforeTheHistoryKeepsItsKeysAndGainsATable) {
  Sql(File(), std::string(kPrefsTable) + "INSERT INTO prefs VALUES('Usuario', 'Ana');");
  {
    auto prefs = Open();
    EXPECT_EQ(prefs->GetString("Usuario"), "Ana");
    EXPECT_TRUE(app::Workouts(*prefs).empty());
    app::ReplaceWorkouts(*prefs, {kMonday});
  }
  auto reopened = Open();
  EXPECT_EQ(reopened->GetString("Usuario"), "Ana");
  EXPECT_EQ(app::Workouts(*reopened), (std::vector<WorkoutRecord>{kMonday}));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

TEST(WorkoutStore, AHistoryTableOfAnotherShapeIsNotAStoreAndIsMovedAside) {
  // Three ways to be wrong: a history without its id and minutes columns, the right columns with a
  // blob where the time's text belongs, and a history with no prefs table beside it.
  const std::string kinds[] = {
      std::string(kPrefsTable) + "CREATE TABLE history(at TEXT, exercise TEXT);",
      std::string(kPrefsTable) + kHistoryTable +
          "; INSERT INTO history(at, exercise, minutes) VALUES(x'00', 'abs', 5);",
      std::string(kHistoryTable) + ";",  // without its prefs table
  };
  for (const std::string& kind : kinds) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    Sql(file, kind);
    Log log;
    auto prefs = SqlitePrefs::Open(dir.path(), log, app::kWorkoutHistory);
    // The odd file is kept under a new name instead of being deleted, and the store that opens in
    // its place starts empty.
    EXPECT_TRUE(fs::exists(file.string() + ".broken-1")) << kind;
    EXPECT_TRUE(app::Workouts(*prefs).empty());
  }
}

}  // namespace
