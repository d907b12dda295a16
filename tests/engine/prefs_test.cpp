/*
 * Checks a key-value store in memory and on SQLite: what is written must read back the same before
 * a commit, after it and after a reopen. Further tests plant foreign or damaged files where the
 * store belongs, hold its folder lock, kill a process between commits and make writes fail.
 * Whatever has to die, run out of file space or compete for the lock runs in a forked child, which
 * reports through a pipe to the test process. There the folder is opened again and compared with
 * the report, and the log must hold exactly the expected lines.
 */
#include "engine/store/sqlite_prefs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::MemoryPrefs;
using engine::Prefs;
using engine::PrefsLocked;
using engine::PrefValue;
using engine::SqlitePrefs;
using namespace std::string_literals;

// The records these stores keep beside their keys.
constexpr engine::RecordLayout::Column kLapColumns[] = {
    {"lap", engine::RecordLayout::Kind::Text}, {"seconds", engine::RecordLayout::Kind::Number}};
// Each SqlitePrefs opened below is given this layout, though no test here adds a lap.
constexpr engine::RecordLayout kLaps{"laps", kLapColumns};

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("entrena-prefs") {}
};

using test_support::ReadFile;
using test_support::Send;
using test_support::WriteFile;

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on each run and a
// failing case can be repeated.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Runs `sql` on the database at `file` behind the store's back.
void RawSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Stays null unless the SQL fails, hence the check before it is printed.
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Runs `body` in a forked child and returns what it sent down the pipe it is given.
std::string InChild(const std::function<void(int out)>& body) {
  const test_support::ChildResult child = test_support::InChild(body);
  // A child that crashed or exited with another code fails the test here, but what it sent is
  // still returned, so the caller's comparison shows how far it got. A body may leave with
  // _exit(0) itself.
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
      << "child status " << child.status;
  return child.sent;
}

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// --- Reads and writes, for every kind of store ---------------------------------------------------

struct Write {
  std::string key;
  PrefValue value;
};

struct SemanticsCase {
  const char* name;
  std::vector<Write> writes;
  Prefs::Map expected;               // every key the store must hold afterwards
  std::vector<std::string> missing;  // keys that must read as absent
};

// Printed by its name in the test list, not as the bytes of the struct.
void PrintTo(const SemanticsCase& c, std::ostream* os) { *os << c.name; }

// The writes are applied in order, so repeated keys test replacement, also across types. In the
// case with NUL bytes the two keys differ only after the NUL: handled as C strings both would be
// "k", which must read as missing. The s suffix keeps the bytes behind a NUL in the literal.
const SemanticsCase kSemanticsCases[] = {
    {"MissingKeysReadAsZeroAndEmpty", {}, {}, {"Usuario", "Abss", ""}},
    {"IntsReadAsEmptyStrings",
     {{"Abss", 1}, {"FirstBoot", 0}},
     {{"Abss", 1}, {"FirstBoot", 0}},
     {"abss"}},
    {"AStringReplacesAnInt",
     {{"Panel", 3}, {"Panel", "menuPrincipalC"}},
     {{"Panel", "menuPrincipalC"}},
     {}},
    {"AnIntReplacesAString",
     {{"TiempoDeEjecucion", "10"}, {"TiempoDeEjecucion", 10}},
     {{"TiempoDeEjecucion", 10}},
     {}},
    {"KeysAreCaseSensitive",
     {{"Abss", 1}, {"abss", 2}, {"ABSS", 3}},
     {{"ABSS", 3}, {"Abss", 1}, {"abss", 2}},
     {"AbsS", "Abss "}},
    {"TheLastWriteWins",
     {{"Ejercicio", "abs"}, {"Ejercicio", "plancha"}, {"Ejercicio", "abs"}},
     {{"Ejercicio", "abs"}},
     {}},
    {"EmptyKeysAndEmptyValuesAreKept",
     {{"", ""}, {"Usuario", ""}, {"Abss", 0}},
     {{"", ""}, {"Abss", 0}, {"Usuario", ""}},
     {"Panel"}},
    {"QuotesAndNulBytesAreData",
     {{"it's \"x\"; DROP TABLE prefs; --", "'); DELETE FROM prefs; --"},
      {"k\0a"s, "v\0w\0"s},
      {"k\0b"s, 7}},
     {{"it's \"x\"; DROP TABLE prefs; --", "'); DELETE FROM prefs; --"},
      {"k\0a"s, "v\0w\0"s},
      {"k\0b"s, 7}},
     {"k", "k\0"s}},
    {"IntsKeepTheirWholeRange",
     {{"min", INT_MIN}, {"max", INT_MAX}, {"minusOne", -1}},
     {{"max", INT_MAX}, {"min", INT_MIN}, {"minusOne", -1}},
     {}},
    {"TextIsKeptByteForByte",
     {{"Sesión", "años ñ"}, {"bytes", "\xff\xfe\x80"}},
     {{"Sesión", "años ñ"}, {"bytes", "\xff\xfe\x80"}},
     {}},
};

// Writes go through the typed setters, as a caller's would. A PrefValue that is neither an int nor
// a string would make std::get throw.
void Apply(Prefs& prefs, const std::vector<Write>& writes) {
  for (const Write& write : writes) {
    if (const int* number = std::get_if<int>(&write.value)) {
      prefs.SetInt(write.key, *number);
    } else {
      prefs.SetString(write.key, std::get<std::string>(write.value));
    }
  }
}

// Comparing the whole map finds keys that should not be there; the loops then check the getters
// one key at a time. A getter of the other type falls back as if the key were missing: for the int
// 10, GetInt gives 10 and GetString gives "".
void ExpectHolds(const Prefs& prefs, const SemanticsCase& c) {
  EXPECT_EQ(prefs.All(), c.expected);
  for (const auto& [key, value] : c.expected) {
    SCOPED_TRACE("key \"" + key + "\"");
    const int* number = std::get_if<int>(&value);
    const std::string* text = std::get_if<std::string>(&value);
    EXPECT_EQ(prefs.GetInt(key), number ? *number : 0);
    EXPECT_EQ(prefs.GetString(key), text ? *text : "");
    // Find returns a pointer that is dereferenced next, so a missing key has to end the helper
    // here.
    ASSERT_NE(prefs.Find(key), nullptr);
    EXPECT_EQ(*prefs.Find(key), value);
  }
  for (const std::string& key : c.missing) {
    SCOPED_TRACE("missing key \"" + key + "\"");
    EXPECT_EQ(prefs.Find(key), nullptr);
    EXPECT_EQ(prefs.GetInt(key), 0);
    EXPECT_EQ(prefs.GetString(key), "");
  }
}

class PrefsSemantics : public testing::TestWithParam<SemanticsCase> {};

TEST_P(PrefsSemantics, EveryStoreReadsBackWhatWasWritten) {
  const SemanticsCase& c = GetParam();
  {
    SCOPED_TRACE("MemoryPrefs");
    MemoryPrefs memory;
    Apply(memory, c.writes);
    ExpectHolds(memory, c);
    // A case without writes must leave the store unchanged, and the commit that follows must still
    // succeed.
    EXPECT_EQ(memory.HasDirty(), !c.writes.empty());
    EXPECT_TRUE(memory.Commit());
    EXPECT_FALSE(memory.HasDirty());
    ExpectHolds(memory, c);
  }
  // Declared outside the blocks, so the folder and its file outlast the first SQLite store and the
  // second one can read them.
  TempDir dir;
  Log log;
  {
    SCOPED_TRACE("SqlitePrefs");
    auto sqlite = SqlitePrefs::Open(dir.Path(), log, kLaps);
    Apply(*sqlite, c.writes);
    ExpectHolds(*sqlite, c);
    EXPECT_EQ(sqlite->HasDirty(), !c.writes.empty());
    EXPECT_TRUE(sqlite->Commit());
    EXPECT_FALSE(sqlite->HasDirty());
    ExpectHolds(*sqlite, c);
  }
  {
    SCOPED_TRACE("SqlitePrefs reopened");
    auto reopened = SqlitePrefs::Open(dir.Path(), log, kLaps);
    EXPECT_FALSE(reopened->HasDirty());
    // These values can only come from the file, while the earlier checks could be met from memory.
    ExpectHolds(*reopened, c);
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Prefs, PrefsSemantics, testing::ValuesIn(kSemanticsCases),
                         [](const testing::TestParamInfo<SemanticsCase>& c) {
                           return std::string(c.param.name);
                         });

// --- SqlitePrefs ---------------------------------------------------------------------------------

class SqlitePrefsTest : public testing::Test {
 protected:
  fs::path File() const { return dir_.Path() / "prefs.sqlite3"; }
  std::unique_ptr<SqlitePrefs> Open() { return SqlitePrefs::Open(dir_.Path(), log_, kLaps); }

  TempDir dir_;
  Log log_;
};

// The int 0 and the empty string both give 0 from GetInt and "" from GetString, just as a missing
// key does. Noticing changes through the getters would therefore lose this one; Find tells the two
// apart.
TEST_F(SqlitePrefsTest, ATypeChangeIsWrittenEvenWhenBothValuesReadAsMissing) {
  {
    auto prefs = Open();
    prefs->SetInt("Usuario", 0);
    ASSERT_TRUE(prefs->Commit());
    prefs->SetString("Usuario", "");
    EXPECT_TRUE(prefs->HasDirty());
    ASSERT_TRUE(prefs->Commit());
  }
  auto reopened = Open();
  ASSERT_NE(reopened->Find("Usuario"), nullptr);
  EXPECT_EQ(*reopened->Find("Usuario"), PrefValue(""s));
}

TEST_F(SqlitePrefsTest, ClosingCommitsWhatIsStillDirty) {
  // The temporary store is destroyed at the end of this statement, and that has to write the key,
  // since nothing calls Commit.
  Open()->SetString("Panel", "rutinaCasaC");
  EXPECT_EQ(Open()->GetString("Panel"), "rutinaCasaC");
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

TEST_F(SqlitePrefsTest, TheFileIsAWalDatabaseWithOneRowPerKeyTypedByItsStorageClass) {
  {
    auto prefs = Open();
    prefs->SetInt("Abss", 1);
    prefs->SetString("Ejercicio", "abs");
  }
  // The store is closed by now, so plain SQLite reads what is in the file and not what the store
  // remembers.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  std::vector<std::string> rows;
  sqlite3_exec(
      db, "PRAGMA journal_mode; SELECT key, typeof(value), value FROM prefs ORDER BY key",
      [](void* out, int columns, char** values, char**) {
        std::string row;
        // sqlite3_exec hands over a NULL column as a null pointer, which std::string can't take;
        // these columns hold none.
        for (int i = 0; i < columns; ++i) row += (i ? " " : "") + std::string(values[i]);
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        // Any other value would make sqlite3_exec stop with an error.
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(rows, (std::vector<std::string>{"wal", "Abss integer 1", "Ejercicio text abs"}));
}

// SQLite takes a file of zero bytes for an empty database, so there is nothing to keep under
// another name.
TEST_F(SqlitePrefsTest, AnEmptyFileBecomesAStoreWithoutBeingMovedAside) {
  WriteFile(File(), "");
  Open()->SetInt("FirstBoot", 0);
  auto reopened = Open();
  ASSERT_NE(reopened->Find("FirstBoot"), nullptr);
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
  EXPECT_FALSE(fs::exists(File().string() + ".broken-1"));
}

TEST_F(SqlitePrefsTest, AStoreIsMadeByItsFirstCommitThatWritesSomething) {
  {
    auto prefs = Open();
    // With nothing to write the commit succeeds without making a file, as the check after this
    // block shows.
    EXPECT_TRUE(prefs->Commit());
    EXPECT_EQ(prefs->GetInt("Abss"), 0);
  }
  EXPECT_FALSE(fs::exists(File()));
  {
    auto prefs = Open();
    prefs->SetInt("Abss", 1);
    ASSERT_TRUE(prefs->Commit());
    // The file is there as soon as the first commit returns, not just after the store is closed.
    EXPECT_TRUE(fs::exists(File()));
    prefs->SetString("Usuario", "Ana");
    ASSERT_TRUE(prefs->Commit());
  }
  EXPECT_EQ(Open()->All(), (Prefs::Map{{"Abss", 1}, {"Usuario", "Ana"}}));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

// What a first commit cut short leaves (its half-built file), and the journals of a store whose
// file is gone, neither stop the next first commit nor find their way into the new store.
TEST_F(SqlitePrefsTest, AFirstCommitIgnoresWhatAnEarlierOneLeftAndOrphanedJournals) {
  const TempDir other;
  // _exit runs no destructors, so the child's store is not closed. A normal close would let SQLite
  // fold the -wal into the database and delete it, leaving nothing to copy.
  InChild([&](int) {
    Log log;
    auto prefs = SqlitePrefs::Open(other.Path(), log, kLaps);
    prefs->SetString("Usuario", "Otra");
    prefs->Commit();
    prefs->SetString("Panel", "ajeno");
    prefs->Commit();
    _exit(0);  // its -wal holds the second commit
  });
  const fs::path otherWal = other.Path() / "prefs.sqlite3-wal";
  // An empty journal would prove nothing below, so the test stops here without a filled one.
  ASSERT_GT(fs::file_size(otherWal), 0u);
  // This journal is intact but belongs to another database. If it were replayed into the new
  // store, Panel with the value ajeno would turn up.
  fs::copy_file(otherWal, File().string() + "-wal");
  // Stands for the unfinished file of an earlier first commit; it must be gone once a commit has
  // succeeded.
  WriteFile(File().string() + ".new", RandomBytes(5000, 7));
  {
    auto prefs = Open();
    EXPECT_TRUE(prefs->All().empty());
    prefs->SetInt("Abss", 1);
    ASSERT_TRUE(prefs->Commit());
  }
  EXPECT_EQ(Open()->All(), (Prefs::Map{{"Abss", 1}}));
  EXPECT_FALSE(fs::exists(File().string() + ".new"));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

// Something at prefs.sqlite3 that is not a store, and what must be found at its new name.
struct NotAStoreCase {
  const char* name;
  // Gets the path in a fresh folder and has to put something there before the store is opened.
  std::function<void(const fs::path& file)> make;
};

// Printed by its name in the test list, not as the bytes of the struct.
void PrintTo(const NotAStoreCase& c, std::ostream* os) { *os << c.name; }

// Starts from a sound prefs table, so what `sql` adds is the one thing that can make the store be
// refused.
void MakeStore(const fs::path& file, const std::string& sql) {
  RawSql(file,
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;" + sql);
}

// The cases go from files SQLite can't read to databases that open well but have the wrong tables,
// column types or values. 4294967296 is 2 to the power of 32, which cut down to a 32-bit int would
// read as 0, so it has to be refused rather than shortened.
const NotAStoreCase kNotAStoreCases[] = {
    {"RandomBytesWithTheirJournals",
     [](const fs::path& file) {
       WriteFile(file, RandomBytes(5000, 1));
       WriteFile(file.string() + "-wal", RandomBytes(3000, 2));
       WriteFile(file.string() + "-shm", RandomBytes(32768, 3));
     }},
    {"AText", [](const fs::path& file) { WriteFile(file, "Usuario=Ana\nPanel=rutinaCasaC\n"); }},
    {"TheDatabaseHeaderFollowedByGarbage",
     [](const fs::path& file) { WriteFile(file, "SQLite format 3\0"s + RandomBytes(8000, 4)); }},
    {"ATruncatedStore",
     [](const fs::path& file) {
       // 400 values of 200 characters make 80000 bytes, enough for many pages. One transaction
       // around them spares a commit per row.
       std::string sql = "BEGIN;";
       for (int i = 0; i < 400; ++i) {
         sql += "INSERT INTO prefs VALUES('key" + std::to_string(i) + "', '" +
                std::string(200, 'a' + i % 26) + "');";
       }
       MakeStore(file, sql + "COMMIT;");
       // The header and the first pages stay intact while later ones are missing, so looking at
       // the start of the file is not enough to notice.
       fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"ADirectory",
     [](const fs::path& file) {
       fs::create_directory(file);
       WriteFile(file / "inside.txt", "kept");
     }},
    {"AnotherAppsDatabase",
     [](const fs::path& file) {
       RawSql(file, "CREATE TABLE users(name TEXT); INSERT INTO users VALUES('Ana');");
     }},
    {"AStoreWithAnExtraTable",
     [](const fs::path& file) { MakeStore(file, "CREATE TABLE extra(x);"); }},
    {"AStoreWithAnUntypedKeyColumn",
     [](const fs::path& file) { RawSql(file, "CREATE TABLE prefs(key PRIMARY KEY, value);"); }},
    {"AStoreWithAFloatValue",
     [](const fs::path& file) { MakeStore(file, "INSERT INTO prefs VALUES('Abss', 1.5);"); }},
    {"AStoreWithABlobKey",
     [](const fs::path& file) { MakeStore(file, "INSERT INTO prefs VALUES(x'00ff', 1);"); }},
    {"AStoreWithAnIntTooLargeForAnInt",
     [](const fs::path& file) {
       MakeStore(file, "INSERT INTO prefs VALUES('Abss', 4294967296);");
     }},
};

// The bytes (or, for a folder, the listing with contents) found at `path`, with its journals.
std::string Snapshot(const fs::path& path) {
  // A folder is read one level deep, and its entries must be plain files. For a file the journals
  // are included, and "absent" keeps a missing journal apart from an empty one.
  std::string snapshot;
  if (fs::is_directory(path)) {
    for (const auto& entry : fs::directory_iterator(path)) {
      snapshot += entry.path().filename().string() + "=" + ReadFile(entry.path()) + ";";
    }
    return snapshot;
  }
  for (std::string suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path file = path.string() + suffix;
    // The suffix follows the whole name, so for the moved file this looks for
    // prefs.sqlite3.broken-1-wal: journals have to move along under the new name.
    snapshot += suffix + (fs::exists(file) ? "=" + ReadFile(file) : " absent") + ";";
  }
  return snapshot;
}

class SqlitePrefsNotAStore : public testing::TestWithParam<NotAStoreCase> {};

TEST_P(SqlitePrefsNotAStore, IsMovedAsideUnchangedAndTheStoreStartsEmpty) {
  TempDir dir;
  fs::path file = dir.Path() / "prefs.sqlite3";
  GetParam().make(file);
  // Taken before the store is opened, because opening moves the file and could also change it.
  std::string before = Snapshot(file);
  fs::path aside = file.string() + ".broken-1";

  Log log;
  {
    auto prefs = SqlitePrefs::Open(dir.Path(), log, kLaps);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"error: SqlitePrefs::Open(): " + Quoted(file) +
                                       " is not a preference store; moved it to " + Quoted(aside) +
                                       " and started on an empty store"});
    EXPECT_TRUE(prefs->All().empty());
    prefs->SetString("Usuario", "Ana");
    EXPECT_TRUE(prefs->Commit());
  }
  // Compared after the new store has written and closed, so its work must not have touched the
  // moved files either.
  EXPECT_EQ(Snapshot(aside), before);
  auto reopened = SqlitePrefs::Open(dir.Path(), log, kLaps);
  EXPECT_EQ(reopened->All(), (Prefs::Map{{"Usuario", "Ana"}}));
  // The count is still the one line from the first Open, so the new store was accepted on
  // reopening.
  EXPECT_EQ(log.Lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SqlitePrefs, SqlitePrefsNotAStore, testing::ValuesIn(kNotAStoreCases),
                         [](const testing::TestParamInfo<NotAStoreCase>& c) {
                           return std::string(c.param.name);
                         });

TEST_F(SqlitePrefsTest, MovingAsideNeverOverwritesAnEarlierMove) {
  WriteFile(File().string() + ".broken-1", "first");
  // Only a journal occupies number 2. The number must be skipped all the same, or the moved file
  // would sit beside a journal that isn't its own.
  WriteFile(File().string() + ".broken-2-wal", "second's journal");
  WriteFile(File(), "third");
  // Opening alone moves the file; the store is closed again at once with nothing to write.
  Open();
  fs::path aside = File().string() + ".broken-3";
  EXPECT_EQ(log_.Lines(),
            std::vector<std::string>{"error: SqlitePrefs::Open(): " + Quoted(File()) +
                                     " is not a preference store; moved it to " + Quoted(aside) +
                                     " and started on an empty store"});
  EXPECT_EQ(ReadFile(File().string() + ".broken-1"), "first");
  EXPECT_EQ(ReadFile(File().string() + ".broken-2-wal"), "second's journal");
  EXPECT_FALSE(fs::exists(File().string() + ".broken-2"));
  EXPECT_EQ(ReadFile(aside), "third");
}

TEST_F(SqlitePrefsTest, AFolderThatCannotBeCreatedLeavesAWorkingInMemoryStore) {
  // A regular file in the middle of the path makes creating the folder fail for any user, while
  // missing permissions would not stop root.
  WriteFile(dir_.Path() / "file", "");
  fs::path dataDir = dir_.Path() / "file" / "entrena";
  auto prefs = SqlitePrefs::Open(dataDir, log_, kLaps);
  EXPECT_EQ(log_.Lines(),
            std::vector<std::string>{
                "error: SqlitePrefs::Open(): could not create the data folder " + Quoted(dataDir) +
                " (Not a directory); running on an in-memory store, nothing will be "
                "saved"});
  prefs->SetInt("Abss", 1);
  EXPECT_EQ(prefs->GetInt("Abss"), 1);
  // The commit reports failure and the key stays dirty, but the log gains no second line: the
  // message at opening already said that nothing will be saved.
  EXPECT_FALSE(prefs->Commit());
  EXPECT_TRUE(prefs->HasDirty());
  EXPECT_EQ(log_.Lines().size(), 1u);
}

TEST_F(SqlitePrefsTest, ASecondProcessIsRefusedUntilTheFirstClosesTheStore) {
  // The attempt is made in a child because the lock is between processes. An exception can't cross
  // the pipe, so it is caught there and sent back as text.
  auto OpenElsewhere = [&] {
    return InChild([&](int out) {
      Log log;
      try {
        SqlitePrefs::Open(dir_.Path(), log, kLaps);
        Send(out, "opened");
      } catch (const PrefsLocked& e) {
        Send(out, "PrefsLocked: "s + e.what());
      }
    });
  };
  auto held = Open();
  EXPECT_EQ(OpenElsewhere(),
            "PrefsLocked: another Entrena is already using the data folder " + Quoted(dir_.Path()));
  // Destroying the store must give up the lock, so the same attempt now succeeds.
  held.reset();
  EXPECT_EQ(OpenElsewhere(), "opened");
}

TEST_F(SqlitePrefsTest, TheFolderLockIsNotHandedToProgramsTheAppStarts) {
  auto prefs = Open();
  int lockFds = 0;
  // Linux lists a process's open descriptors here, each as a link to the file it stands for.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // A link that can't be read gives an empty path and is skipped. The links show resolved paths,
    // so the test needs a temporary folder without symbolic links in its path.
    if (fs::read_symlink(entry.path(), ec) != dir_.Path() / "prefs.lock") continue;
    ++lockFds;
    int fd = std::stoi(entry.path().filename().string());
    // With this flag the descriptor is closed on exec; without it a started program could keep the
    // folder locked after the app has ended.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
  // With no match the loop would have checked nothing and still passed.
  EXPECT_EQ(lockFds, 1);
}

// The child commits one number after another and sends each one once its commit has returned. The
// parent kills it after 200 of them and expects every number it received to be in the file.
TEST_F(SqlitePrefsTest, EveryAcknowledgedCommitSurvivesAKill) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    Log log;
    auto prefs = SqlitePrefs::Open(dir_.Path(), log, kLaps);
    for (int i = 0; i < 100000; ++i) {
      prefs->SetInt("count", i);
      prefs->SetString("key" + std::to_string(i), std::to_string(i));
      if (!prefs->Commit()) _exit(3);
      // Sent after Commit has returned true, so a number in the pipe stands for a finished commit.
      Send(pipeFds[1], std::string(reinterpret_cast<const char*>(&i), sizeof i));
    }
    // Should the loop come to its end, the child waits here, so that the parent's signal still
    // ends it.
    pause();
    _exit(0);
  }
  // Without this the parent would hold a writing end itself, and a child that died early would
  // leave read waiting forever instead of returning 0.
  close(pipeFds[1]);
  int acknowledged = -1;
  for (int i = 0; i < 200; ++i) {
    // The numbers start at 0, so after 200 reads the last one acknowledged is 199.
    ASSERT_EQ(read(pipeFds[0], &acknowledged, sizeof acknowledged),
              static_cast<ssize_t>(sizeof acknowledged));
  }
  // SIGKILL can't be caught, so the store gets no chance to commit or close.
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is really gone, so its writes have ended and its lock is free before the
  // folder is opened again.
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto reopened = Open();
  // The child may have committed more numbers between the last read and the signal, so the count
  // can be higher than the acknowledged one.
  EXPECT_GE(reopened->GetInt("count"), acknowledged);
  for (int i = 0; i <= acknowledged; ++i) {
    ASSERT_EQ(reopened->GetString("key" + std::to_string(i)), std::to_string(i)) << i;
  }
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

TEST_F(SqlitePrefsTest, AFailingCommitSaysSoOnceKeepsItsKeysAndSavesNoneOfThem) {
  // The file-size limit stands in for a full disk; it can only be imposed on a whole process.
  std::string report = InChild([&](int out) {
    // Writing past the limit raises this signal, which by default ends the process. Once it is
    // ignored, the write fails with an error that SQLite can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    // Room for a small transaction beyond the largest file of the store, not for a big one.
    auto limitFiles = [&] {
      // Starts from the saved limits and lowers just the soft one; a process without privileges
      // could not raise the hard limit again.
      rlimit small = unlimited;
      small.rlim_cur = 0;
      for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        // The limit applies to each file by itself, so the largest one sets the base.
        small.rlim_cur = std::max<rlim_t>(small.rlim_cur, entry.file_size());
      }
      // 256 << 10 is 262144 bytes, an eighth of the 2097152 bytes in `big`.
      small.rlim_cur += 256 << 10;
      setrlimit(RLIMIT_FSIZE, &small);
    };
    const std::string big(2 << 20, 'x');
    std::ostringstream lines;

    Log log;
    auto prefs = SqlitePrefs::Open(dir_.Path(), log, kLaps);
    prefs->SetInt("Abss", 1);
    prefs->SetString("Usuario", "Ana");
    lines << "first commit " << prefs->Commit() << "\n";

    limitFiles();
    prefs->SetString("Big", big);
    prefs->SetInt("Abss", 5);
    // Since C++17 the operands of << are evaluated from left to right, so HasDirty and the getters
    // see the state after the failed commit. They must still give the new values.
    lines << "over the limit " << prefs->Commit() << ", dirty " << prefs->HasDirty() << ", Abss "
          << prefs->GetInt("Abss") << ", Big " << (prefs->GetString("Big") == big) << "\n";
    // The second failure in a row adds no line to the log, so the count stays at 1.
    lines << "again " << prefs->Commit() << ", errors " << log.Lines().size() << "\n";

    // Nothing is set again before this commit; it has to write the keys kept from the failed ones.
    setrlimit(RLIMIT_FSIZE, &unlimited);
    lines << "limit lifted " << prefs->Commit() << ", dirty " << prefs->HasDirty() << ", errors "
          << log.Lines().size() << "\n";

    // Measured again, because the commit that succeeded has made the store's files larger. That
    // success also ends the silence, so the next failure is logged as a second error.
    limitFiles();
    prefs->SetInt("Abss", 7);  // sorts before "Big2": a commit per key would keep it
    prefs->SetString("Big2", big);
    lines << "over the limit once more " << prefs->Commit() << ", errors " << log.Lines().size()
          << "\n";
    for (const std::string& line : log.Lines()) lines << line << "\n";
    Send(out, lines.str());
    _exit(0);  // as if the app died while the disk was full
  });
  std::string error = "error: SqlitePrefs::Commit(): could not write to " + Quoted(File()) +
                      " (disk I/O error); keeping the changes in memory and trying again at the "
                      "next commit\n";
  // Streamed bools appear as 1 and 0. The message ends the report twice, once for each run of
  // failures.
  EXPECT_EQ(report,
            "first commit 1\n"
            "over the limit 0, dirty 1, Abss 5, Big 1\n"
            "again 0, errors 1\n"
            "limit lifted 1, dirty 0, errors 1\n"
            "over the limit once more 0, errors 2\n" +
                error + error);

  auto reopened = Open();
  // 5 comes from the commit made after the limit was lifted. A 7 would mean that part of the last,
  // failed transaction had been saved.
  EXPECT_EQ(reopened->GetInt("Abss"), 5);
  EXPECT_EQ(reopened->GetString("Usuario"), "Ana");
  EXPECT_EQ(reopened->GetString("Big"), std::string(2 << 20, 'x'));
  EXPECT_EQ(reopened->Find("Big2"), nullptr);
  EXPECT_EQ(log_.Lines(), std::vector<std::string>());
}

}  // namespace
