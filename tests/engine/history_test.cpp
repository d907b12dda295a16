/*
 * Checks how a list of workout records is kept, first in memory, where added records stay pending
 * until a commit, and then in a SQLite store that is closed and opened again on the same folder.
 * The fixture holds one folder and one log per test, so a second Open() reads what the first store
 * wrote. Files built with raw SQL show which databases are taken over as they are and which are
 * moved aside.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/core/history.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"

namespace {

namespace fs = std::filesystem;
using engine::History;
using engine::Log;
using engine::SqlitePrefs;
using engine::WorkoutRecord;
using reliability::TempDir;

const WorkoutRecord kMonday{"2026-12-21 18:05:00", "abs", 5};
const WorkoutRecord kTuesday{"2026-12-22 07:30:10", "bicicleta", 10};

// sqlite3_open creates a missing file, so this also makes a database from nothing. A failed
// ASSERT_EQ returns from this helper, not from the test that called it.
void Sql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  // On success error is still null, which sqlite3_free accepts.
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(History, WhatIsAddedIsPendingUntilTheCommitAndAReplacementSendsEverything) {
  engine::MemoryPrefs prefs;
  History& history = prefs.GetHistory();
  history.Add(kMonday);
  EXPECT_TRUE(prefs.HasDirty());
  ASSERT_TRUE(prefs.Commit());
  EXPECT_FALSE(prefs.HasDirty());
  history.Add(kTuesday);
  // The commit emptied the pending list, so it holds one record; with kMonday still in it there
  // would be two.
  ASSERT_EQ(history.Pending().size(), 1u);
  EXPECT_EQ(history.Pending()[0], kTuesday);
  // Both records are pending now, kMonday too, although it was committed before: a replacement has
  // to be written as a whole.
  history.ReplaceAll({kTuesday, kMonday});
  EXPECT_TRUE(history.Replacing());
  EXPECT_EQ(history.Pending().size(), 2u);
}

class SqliteHistoryTest : public testing::Test {
 protected:
  fs::path File() const { return dir_.path() / "prefs.sqlite3"; }
  std::unique_ptr<SqlitePrefs> Open() { return SqlitePrefs::Open(dir_.path(), log_); }

  TempDir dir_;
  Log log_;
};

TEST_F(SqliteHistoryTest, RecordsSurviveAReopenInTheirOrderBesideTheKeys) {
  {
    auto prefs = Open();
    prefs->SetInt("Bicicleta", 1);
    prefs->GetHistory().Add(kMonday);
    ASSERT_TRUE(prefs->Commit());
    // Not committed here, so it reaches the file when the store is destroyed at the end of the
    // block.
    prefs->GetHistory().Add(kTuesday);
  }
  auto reopened = Open();
  EXPECT_EQ(reopened->GetInt("Bicicleta"), 1);
  EXPECT_EQ(reopened->GetHistory().Records(), (std::vector<WorkoutRecord>{kMonday, kTuesday}));
  EXPECT_FALSE(reopened->HasDirty());
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

TEST_F(SqliteHistoryTest, AReplacementRemovesWhatWasStored) {
  {
    auto prefs = Open();
    prefs->GetHistory().Add(kMonday);
    // Two equal records are stored first; a replacement that merely appended would leave three
    // after the reopen.
    prefs->GetHistory().Add(kMonday);
    ASSERT_TRUE(prefs->Commit());
    prefs->GetHistory().ReplaceAll({kTuesday});
    ASSERT_TRUE(prefs->Commit());
  }
  EXPECT_EQ(Open()->GetHistory().Records(), (std::vector<WorkoutRecord>{kTuesday}));
}

TEST_F(SqliteHistoryTest, AStoreFromBeforeTheHistoryKeepsItsKeysAndGainsATable) {
  Sql(File(),
      "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
      "INSERT INTO prefs VALUES('Usuario', 'Ana');");
  {
    auto prefs = Open();
    EXPECT_EQ(prefs->GetString("Usuario"), "Ana");
    EXPECT_TRUE(prefs->GetHistory().Records().empty());
    prefs->GetHistory().Add(kMonday);
  }
  auto reopened = Open();
  EXPECT_EQ(reopened->GetString("Usuario"), "Ana");
  EXPECT_EQ(reopened->GetHistory().Records(), (std::vector<WorkoutRecord>{kMonday}));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

TEST_F(SqliteHistoryTest, AHistoryTableOfAnotherShapeIsNotAStoreAndIsMovedAside) {
  // The first table lacks columns, the second has the right columns but a blob in a text one, and
  // the third is sound but stands alone.
  const std::string kinds[] = {
      "CREATE TABLE history(at TEXT, exercise TEXT);",
      "CREATE TABLE history(id INTEGER PRIMARY KEY, at TEXT NOT NULL, exercise TEXT NOT NULL, "
      "minutes REAL NOT NULL); INSERT INTO history(at, exercise, minutes) VALUES(x'00', 'abs', 5);",
      "CREATE TABLE history(id INTEGER PRIMARY KEY, at TEXT NOT NULL, exercise TEXT NOT NULL, "
      "minutes REAL NOT NULL);",  // without its prefs table
  };
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    // Kinds 0 and 1 get a sound prefs table, so the history table alone decides their outcome.
    Sql(file, (i < 2 ? "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
                       "WITHOUT ROWID;"
                     : "") +
                  kinds[i]);
    Log log;
    auto prefs = SqlitePrefs::Open(dir.path(), log);
    EXPECT_TRUE(fs::exists(file.string() + ".broken-1")) << kinds[i];
    EXPECT_TRUE(prefs->GetHistory().Records().empty());
  }
}

}  // namespace
