/*
 * Checks how records are kept until they are stored, first in the in-memory log and the layout
 * check, then in the SQLite store that keeps them beside plain keys. A record goes through
 * Records().Add, stays pending until Commit, and is read back with All. The fixture holds one
 * folder and one log, so a test can let a store go and open another on the same data.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::RecordLayout;
using engine::SqlitePrefs;
using engine::StoredRecord;
using reliability::TempDir;

constexpr RecordLayout::Column kLapColumns[] = {{"runner", RecordLayout::Kind::Text},
                                                {"lap", RecordLayout::Kind::Text},
                                                {"seconds", RecordLayout::Kind::Number}};
constexpr RecordLayout kLaps{"laps", kLapColumns};

// Both records match kLaps column by column: text, text, number. The lap is the text "1", not the
// number 1.
const StoredRecord kFirst{std::string("ana"), std::string("1"), 61.5};
const StoredRecord kSecond{std::string("luis"), std::string("2"), 70.0};

TEST(RecordLog, WhatIsAddedIsPendingUntilTheCommitAndAReplacementSendsEverything) {
  engine::MemoryPrefs prefs;
  engine::RecordLog& records = prefs.Records();
  records.Add(kFirst);
  EXPECT_TRUE(prefs.HasDirty());
  ASSERT_TRUE(prefs.Commit());
  EXPECT_FALSE(prefs.HasDirty());
  records.Add(kSecond);
  // Pending starts again after a commit: kFirst is stored, so just kSecond is left to send.
  ASSERT_EQ(records.Pending().size(), 1u);
  EXPECT_EQ(records.Pending()[0], kSecond);
  records.ReplaceAll({kSecond, kFirst});
  EXPECT_TRUE(records.Replacing());
  EXPECT_EQ(records.Pending().size(), 2u);
}

TEST(RecordLayout, ARecordFitsWithOneValueOfTheRightKindPerColumn) {
  EXPECT_TRUE(kLaps.Fits(kFirst));
  // Refused in turn: two values for three columns, a number where the lap is text, and four
  // values.
  EXPECT_FALSE(kLaps.Fits({std::string("ana"), std::string("1")}));
  EXPECT_FALSE(kLaps.Fits({std::string("ana"), 1.0, 61.5}));
  EXPECT_FALSE(kLaps.Fits({std::string("ana"), std::string("1"), 61.5, 2.0}));
}

class SqliteRecordsTest : public testing::Test {
 protected:
  std::unique_ptr<SqlitePrefs> Open() { return SqlitePrefs::Open(dir_.path(), log_, kLaps); }

  TempDir dir_;
  Log log_;
};

TEST_F(SqliteRecordsTest, RecordsSurviveAReopenInTheirOrderBesideTheKeys) {
  {
    auto prefs = Open();
    prefs->SetInt("Bicicleta", 1);
    prefs->Records().Add(kFirst);
    ASSERT_TRUE(prefs->Commit());
    // No Commit follows this Add, yet the reopened store must hold kSecond: the store has to save
    // what is pending when it goes out of scope.
    prefs->Records().Add(kSecond);
  }
  auto reopened = Open();
  EXPECT_EQ(reopened->GetInt("Bicicleta"), 1);
  EXPECT_EQ(reopened->Records().All(), (std::vector<StoredRecord>{kFirst, kSecond}));
  EXPECT_FALSE(reopened->HasDirty());
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

TEST_F(SqliteRecordsTest, AReplacementRemovesWhatWasStored) {
  {
    auto prefs = Open();
    prefs->Records().Add(kFirst);
    prefs->Records().Add(kFirst);
    ASSERT_TRUE(prefs->Commit());
    prefs->Records().ReplaceAll({kSecond});
    ASSERT_TRUE(prefs->Commit());
  }
  EXPECT_EQ(Open()->Records().All(), (std::vector<StoredRecord>{kSecond}));
}

TEST_F(SqliteRecordsTest, ARecordOfAnotherLayoutIsRefusedByTheCommitAndStaysPending) {
  auto prefs = Open();
  prefs->Records().Add({std::string("ana"), 61.5});
  EXPECT_FALSE(prefs->Commit());
  EXPECT_TRUE(prefs->HasDirty());
}

TEST(SqliteRecords, ALayoutWhoseNamesCannotNameATableIsRefusedBeforeAnythingIsOpened) {
  constexpr RecordLayout::Column kQuoted[] = {{"a\"b", RecordLayout::Kind::Text}};
  constexpr RecordLayout::Column kId[] = {{"id", RecordLayout::Kind::Number}};
  // SQL parameters can stand for values but not for table or column names, so names have to be
  // checked before they become part of a statement.
  const RecordLayout layouts[] = {{"laps; DROP TABLE prefs", kLapColumns},
                                  {"prefs", kLapColumns},
                                  {"laps", kQuoted},
                                  {"laps", kId},
                                  {"laps", {}}};
  for (const RecordLayout& layout : layouts) {
    // A new folder for each layout, so a file left by one case cannot be mistaken for another's.
    TempDir dir;
    Log log;
    EXPECT_THROW(SqlitePrefs::Open(dir.path(), log, layout), std::invalid_argument) << layout.name;
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite3"));
  }
}

}  // namespace
