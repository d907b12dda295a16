// Damaged store files: every one opens, is either recovered by SQLite or kept aside unchanged,
// and leaves a store that saves again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <random>

#include "app/state/workout_record.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::Prefs;
using engine::SqlitePrefs;
using reliability::Quoted;
using reliability::ReadFile;
using reliability::TempDir;
using reliability::WriteFile;

// SQLite's page 1 also carries the file header and the schema, so a search that starts at this
// offset skips both.
constexpr std::size_t kPage = 4096;

// The bytes of a store that spans many pages, and of the journal it leaves when its process
// dies before closing.
struct GoodStore {
  std::string database;
  std::string journal;  // the -wal of a process that died; empty when closed cleanly
};

// Writes two keys per number, with values that depend on `i` alone, so ranges can be added in
// separate calls. For i = 60 the integer is 475140 and the string is 210 letters 'i'. A hundred
// numbers give about 19 KB of text, enough for several pages.
void FillStore(Prefs& prefs, int from, int count) {
  for (int i = from; i < from + count; ++i) {
    prefs.SetInt("n" + std::to_string(i), i * 7919);
    prefs.SetString("s" + std::to_string(i), std::string(150 + i % 90, char('a' + i % 26)));
  }
}

const GoodStore& Closed() {
  // Built on first use and kept for the whole run, because the damage makers ask for these bytes
  // once or more per variant.
  static const GoodStore store = [] {
    TempDir dir;
    Log log;
    {
      auto prefs = SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
      FillStore(*prefs, 0, 100);
    }
    // Read after the inner block has destroyed `prefs`: no Commit() is called here, so the values
    // reach the file when the store closes.
    return GoodStore{ReadFile(dir.Path() / "prefs.sqlite3"), ""};
  }();
  return store;
}

// A checkpointed store plus a journal holding later commits, as a killed process leaves it.
const GoodStore& DiedWithAJournal() {
  static const GoodStore store = [] {
    TempDir dir;
    {
      Log log;
      // The temporary store is destroyed at the end of this statement, which closes it and leaves
      // numbers 0 to 59 in the database file before the child starts.
      FillStore(*SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory), 0, 60);
    }
    reliability::InChild([&](int) {
      Log log;
      auto prefs = SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
      // Three separate commits, of numbers 60-69, 70-79 and 80-89, so a journal cut or damaged
      // part way can still hold earlier complete ones.
      for (int round = 0; round < 3; ++round) {
        FillStore(*prefs, 60 + round * 10, 10);
        prefs->Commit();
      }
      // _exit() runs no destructors, so `prefs` is not closed and the journal stays on disk. A
      // normal return would let the close fold it into the database.
      _exit(0);
    });
    return GoodStore{ReadFile(dir.Path() / "prefs.sqlite3"),
                     ReadFile(dir.Path() / "prefs.sqlite3-wal")};
  }();
  return store;
}

// One way of damaging the files: `make` writes variant `i` into the folder's store files and
// returns false once there are no more variants.
struct Damage {
  const char* name;
  // `file` is the database path; a journal goes beside it as `file` + "-wal". `label` names the
  // variant in failure messages and is set when the result is true.
  std::function<bool(std::size_t i, const fs::path& file, std::string& label)> make;
};

std::vector<std::size_t> TruncationPoints(std::size_t size) {
  // The fixed points sit around the ends of SQLite's 16-byte magic string and 100-byte file
  // header. They are not checked against `size`: substr() with a larger count just yields the
  // whole file.
  std::vector<std::size_t> points{0, 1, 15, 16, 17, 50, 99, 100, 101, 512, 1024};
  for (std::size_t page = kPage; page <= size; page += kPage) {
    // One byte short of a page boundary, one byte past it, and half a page on. For size 8192, page
    // 4096 gives 4095, 4097 and 6144; page 8192 gives 8191 and drops the other two as beyond the
    // end.
    for (std::size_t at : {page - 1, page + 1, page + kPage / 2}) {
      if (at < size) points.push_back(at);
    }
  }
  return points;
}

// Offsets to flip: every byte of the file header, the first bytes of every page (the b-tree
// page header and cell pointers) and a few seeded ones inside each page.
std::vector<std::size_t> FlipPoints(std::size_t size, std::size_t headerBytes, std::size_t page,
                                    std::size_t firstPage) {
  std::vector<std::size_t> points;
  for (std::size_t at = 0; at < headerBytes && at < size; ++at) points.push_back(at);
  // A fixed seed gives the same offsets in each run, so a failing "byte N flipped" can be
  // reproduced.
  std::mt19937 random(11);
  // In a journal the stride is a page plus its 24-byte frame header: starts are 56, then 4176,
  // which is 32 + 4120 + 24, the first byte of the second frame's page.
  for (std::size_t start = firstPage; start < size; start += page) {
    for (std::size_t at = start; at < start + 8 && at < size; ++at) points.push_back(at);
    // The modulus is the smaller of a page and what is left of the file, so the offset stays
    // inside a short last page. `start < size` keeps it above zero. A repeated offset merely
    // repeats a variant.
    for (int k = 0; k < 3; ++k) points.push_back(start + random() % std::min(page, size - start));
  }
  return points;
}

void WriteGood(const GoodStore& store, const fs::path& file) {
  WriteFile(file, store.database);
  // A cleanly closed store gets no -wal at all, rather than an empty one.
  if (!store.journal.empty()) WriteFile(file.string() + "-wal", store.journal);
}

// The offset lists are static locals inside the lambdas, so the good stores are built when a test
// first calls `make`, not while this array is being initialised.
const Damage kDamages[] = {
    {"TruncatedAtManyOffsets",
     [](std::size_t i, const fs::path& file, std::string& label) {
       static const auto points = TruncationPoints(Closed().database.size());
       if (i >= points.size()) return false;
       WriteFile(file, Closed().database.substr(0, points[i]));
       label = "truncated to " + std::to_string(points[i]) + " bytes";
       return true;
     }},
    {"ByteFlippedAtManyOffsets",
     [](std::size_t i, const fs::path& file, std::string& label) {
       static const auto points = FlipPoints(Closed().database.size(), 100, kPage, 100);
       if (i >= points.size()) return false;
       std::string bytes = Closed().database;
       // XOR with a nonzero mask changes the byte whatever its value: the leading 'S' (0x53)
       // becomes 0x09.
       bytes[points[i]] = static_cast<char>(bytes[points[i]] ^ 0x5a);
       WriteFile(file, bytes);
       label = "byte " + std::to_string(points[i]) + " flipped";
       return true;
     }},
    {"JournalTruncatedAtManyOffsets",
     [](std::size_t i, const fs::path& file, std::string& label) {
       static const auto points = TruncationPoints(DiedWithAJournal().journal.size());
       if (i >= points.size()) return false;
       // The database is left whole, with its 60 checkpointed numbers, so what varies is how many
       // of the later commits SQLite can still read from the journal.
       WriteFile(file, DiedWithAJournal().database);
       WriteFile(file.string() + "-wal", DiedWithAJournal().journal.substr(0, points[i]));
       label = "journal truncated to " + std::to_string(points[i]) + " bytes";
       return true;
     }},
    {"JournalByteFlippedAtManyOffsets",
     [](std::size_t i, const fs::path& file, std::string& label) {
       // A WAL file: a 32-byte header, then frames of a 24-byte header and a page.
       static const auto points =
           FlipPoints(DiedWithAJournal().journal.size(), 32 + 24, kPage + 24, 32 + 24);
       if (i >= points.size()) return false;
       std::string bytes = DiedWithAJournal().journal;
       // SQLite checksums its WAL frames cumulatively, so a bad frame also invalidates those after
       // it; recovery stops at the last valid commit before it.
       bytes[points[i]] = static_cast<char>(bytes[points[i]] ^ 0x5a);
       WriteFile(file, DiedWithAJournal().database);
       WriteFile(file.string() + "-wal", bytes);
       label = "journal byte " + std::to_string(points[i]) + " flipped";
       return true;
     }},
    {"DatabaseDamagedUnderAGoodJournal",
     [](std::size_t i, const fs::path& file, std::string& label) {
       static const auto points = FlipPoints(DiedWithAJournal().database.size(), 100, kPage, 100);
       if (i >= points.size()) return false;
       std::string bytes = DiedWithAJournal().database;
       bytes[points[i]] = static_cast<char>(bytes[points[i]] ^ 0x5a);
       // SQLite reads a page from the journal when it has a newer copy there, so damage to such a
       // page can stay hidden while damage elsewhere shows.
       WriteGood({bytes, DiedWithAJournal().journal}, file);
       label = "byte " + std::to_string(points[i]) + " flipped under the journal";
       return true;
     }},
    {"RowsOutOfKeyOrder",
     [](std::size_t i, const fs::path& file, std::string& label) {
       // A key renamed in place: every page is still well formed, only the order is wrong.
       static const std::pair<const char*, const char*> kRenames[] = {
           {"n10", "z10"}, {"s42", "a42"}, {"n99", "n00"}};
       if (i >= std::size(kRenames)) return false;
       std::string bytes = Closed().database;
       // Starting at the second page keeps the match out of the schema. The new name is as long as
       // the old one, so cell sizes and offsets remain valid.
       const std::size_t at = bytes.find(kRenames[i].first, kPage);
       if (at == std::string::npos) return false;
       bytes.replace(at, 3, kRenames[i].second);
       WriteFile(file, bytes);
       label = std::string("key ") + kRenames[i].first + " renamed " + kRenames[i].second;
       return true;
     }},
    {"AnotherKindOfFile",
     [](std::size_t i, const fs::path& file, std::string& label) {
       using Maker = std::pair<const char*, std::function<void(const fs::path&)>>;
       static const std::vector<Maker> kinds = {
           {"a PNG picture",
            [](const fs::path& f) {
              // The explicit length keeps the embedded zero bytes; a plain literal would end at
              // the first of them.
              WriteFile(f, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
            }},
           {"a JSON scene",
            [](const fs::path& f) { WriteFile(f, R"({"scene":"Menu","objects":[]})"); }},
           {"a gzip stream",
            [](const fs::path& f) {
              WriteFile(f, std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));
            }},
           {"this test program",
            [](const fs::path& f) { WriteFile(f, ReadFile("/proc/self/exe").substr(0, 200000)); }},
           {"64 KiB of zeros", [](const fs::path& f) { WriteFile(f, std::string(65536, '\0')); }},
           {"a sparse 1 GiB file",
            [](const fs::path& f) {
              WriteFile(f, "");
              // Growing an empty file gives it its size without writing data, so the variant is
              // quick and takes almost no disk space.
              fs::resize_file(f, 1u << 30);
            }},
           {"only the header",
            [](const fs::path& f) { WriteFile(f, Closed().database.substr(0, 100)); }},
           {"a journal without its database",
            [](const fs::path& f) { WriteFile(f.string() + "-wal", DiedWithAJournal().journal); }},
           {"an empty folder", [](const fs::path& f) { fs::create_directory(f); }},
           {"a named pipe", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }},
           {"a link to nowhere",
            [](const fs::path& f) { fs::create_symlink(f.parent_path() / "nowhere" / "x", f); }},
           {"a link to a folder", [](const fs::path& f) { fs::create_directory_symlink("/", f); }},
       };
       if (i >= kinds.size()) return false;
       kinds[i].second(file);
       label = kinds[i].first;
       return true;
     }},
};

// Every file in `dir` with its bytes (folders, pipes and links by kind), for checking that what
// was kept aside is what was there.
std::map<std::string, std::string> Listing(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The lock file belongs to opening the store, not to the damaged files being compared.
    if (name == "prefs.lock") continue;
    // Links are tested first because is_directory() follows them: a link to a folder would be
    // listed as a folder, and one to nowhere would make file_size() throw.
    if (entry.is_symlink()) {
      files[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[name] = "folder";
    } else if (entry.is_fifo()) {
      // Recorded by kind, since reading a pipe with no writer would block the test.
      files[name] = "pipe";
    } else if (entry.file_size() > (64u << 20)) {
      // Compared by size alone, so the 1 GiB variant is not loaded into memory.
      files[name] = "large file of " + std::to_string(entry.file_size()) + " bytes";
    } else {
      files[name] = ReadFile(entry.path());
    }
  }
  return files;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of a dump of the
// struct's bytes.
void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

class CorruptStore : public testing::TestWithParam<Damage> {};

// What went wrong with one damaged variant, or "" when all was well.
std::string TryVariant(const fs::path& dir, const fs::path& file) {
  // Taken before Open(), which may rename the files.
  std::map<std::string, std::string> before = Listing(dir);
  Log log;
  {
    auto prefs = SqlitePrefs::Open(dir, log, app::kWorkoutHistory);
    // A silent open means the files were accepted or recovered, so there is nothing set aside to
    // compare. Otherwise the log must hold exactly the one line below.
    if (!log.Lines().empty()) {
      const fs::path aside = file.string() + ".broken-1";
      if (log.Lines() !=
          std::vector<std::string>{"error: SqlitePrefs::Open(): " + Quoted(file) +
                                   " is not a preference store; moved it to " + Quoted(aside) +
                                   " and started on an empty store"}) {
        return "opening logged: " + testing::PrintToString(log.Lines());
      }
      if (!prefs->All().empty()) return "moved aside but the store is not empty";
      // Kept aside byte for byte, journal included.
      std::map<std::string, std::string> after = Listing(dir);
      for (auto& [name, bytes] : before) {
        // "prefs.sqlite3" is 13 characters long, so the rest is the suffix: "prefs.sqlite3-wal"
        // must turn up as "prefs.sqlite3.broken-1-wal".
        const std::string movedName = "prefs.sqlite3.broken-1" + name.substr(13);
        if (!after.contains(movedName)) return movedName + " is missing";
        if (after[movedName] != bytes) return movedName + " is not what was there";
      }
    }
    prefs->SetString("after", "saved");
    if (!prefs->Commit()) return "the commit after opening failed: " + log.Lines().back();
  }
  // Counted once the first store has closed, so anything logged from here on comes from the
  // reopening.
  const std::size_t opened = log.Lines().size();
  auto reopened = SqlitePrefs::Open(dir, log, app::kWorkoutHistory);
  if (log.Lines().size() != opened) return "reopening logged: " + log.Lines().back();
  if (reopened->GetString("after") != "saved") return "the value saved after opening is gone";
  // Also reached by variants that opened silently, so damage that SQLite did not notice on opening
  // still fails here.
  if (std::string check = reliability::IntegrityCheck(file); check != "ok") {
    return "the saved store fails the integrity check: " + check;
  }
  return "";
}

TEST_P(CorruptStore, OpensEveryTimeKeepsTheBadFileAsideAndSavesAgain) {
  std::string label;
  std::vector<std::string> failures;
  std::size_t variants = 0;
  for (std::size_t i = 0;; ++i) {
    // A new folder per variant keeps the number in ".broken-1" at 1 and stops one variant's
    // leftovers from reaching the next.
    TempDir dir;
    const fs::path file = dir.Path() / "prefs.sqlite3";
    if (!GetParam().make(i, file, label)) break;
    ++variants;
    if (std::string failure = TryVariant(dir.Path(), file); !failure.empty()) {
      // Failures are gathered instead of stopping at the first, so one run shows which offsets go
      // wrong.
      failures.push_back(label + ": " + failure);
    }
  }
  // Without this, a `make` that returned false at once would pass with nothing tested.
  EXPECT_GT(variants, 0u);
  EXPECT_THAT(failures, testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Store, CorruptStore, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace

namespace {

// The whole program, started on a data folder whose store is garbage, runs its script and
// saves into a fresh store beside the kept bad file.
TEST(CorruptStoreProgram, StartsSaysWhereTheBadFileWentAndSavesAgain) {
  TempDir dir;
  const fs::path data = dir.Path() / "data", script = dir.Path() / "save.script";
  fs::create_directories(data);
  // The text matches the first 15 bytes of SQLite's magic string, but the 16th is 0x7f where a
  // real file has a zero.
  const std::string garbage = "SQLite format 3" + std::string(5000, '\x7f');
  WriteFile(data / "prefs.sqlite3", garbage);
  WriteFile(script, "expect scene Menu\npref int Abss 1\nexpect pref int Abss 1\n");
  auto run = reliability::RunProgram(
      ENTRENA_BINARY,
      {"--content", ENTRENA_FIXTURES "/cli", "--data", data.string(), "run", script.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const fs::path file = data / "prefs.sqlite3", aside = data / "prefs.sqlite3.broken-1";
  EXPECT_THAT(run.out, testing::HasSubstr("error: SqlitePrefs::Open(): " + Quoted(file) +
                                          " is not a preference store; moved it to " +
                                          Quoted(aside) + " and started on an empty store\n"));
  EXPECT_EQ(ReadFile(aside), garbage);
  Log log;
  // The whole map is compared: the script's one value must be there and nothing may have come over
  // from the garbage.
  EXPECT_EQ(SqlitePrefs::Open(data, log, app::kWorkoutHistory)->All(), (Prefs::Map{{"Abss", 1}}));
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
