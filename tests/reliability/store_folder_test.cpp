// The data folder as people leave it: a store that is a link into another data folder, and a
// folder that can no longer be written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "app/state/workout_record.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"

namespace {

namespace fs = std::filesystem;
using reliability::Quoted;
using reliability::TempDir;

// Opens the store of `folder` in a child process and says what happened.
std::string OpenInChild(const fs::path& folder) {
  return reliability::InChild([&](int out) {
           engine::Log log;
           try {
             engine::SqlitePrefs::Open(folder, log, app::kWorkoutHistory);
             reliability::Send(out, "opened");
           } catch (const engine::PrefsLocked& e) {
             reliability::Send(out, std::string("PrefsLocked: ") + e.what());
           }
         })
      .sent;
}

TEST(StoreFolder, AStoreLinkedToAnotherFoldersStoreCannotBeOpenedBesideIt) {
  TempDir dir;
  const fs::path home = dir.path() / "home", other = dir.path() / "other";
  fs::create_directories(home);
  fs::create_directories(other);
  engine::Log log;
  auto held = engine::SqlitePrefs::Open(home, log, app::kWorkoutHistory);
  held->SetInt("Abss", 1);
  held->Commit();
  fs::create_symlink(home / "prefs.sqlite3", other / "prefs.sqlite3");

  EXPECT_EQ(OpenInChild(other), "PrefsLocked: another Entrena is already using the store " +
                                    Quoted(home / "prefs.sqlite3") + ", which " +
                                    Quoted(other / "prefs.sqlite3") + " links to");
  held.reset();
  // The other way round: a folder linked to this store holds it, so this folder waits too.
  auto linked = engine::SqlitePrefs::Open(other, log, app::kWorkoutHistory);
  EXPECT_EQ(linked->GetInt("Abss"), 1);
  EXPECT_EQ(OpenInChild(home),
            "PrefsLocked: another Entrena is already using the data folder " + Quoted(home));
  linked.reset();
  EXPECT_EQ(OpenInChild(home), "opened");
  EXPECT_EQ(log.Lines(), std::vector<std::string>());
}

// A data folder that can no longer be written (a read-only disk, a folder whose rights were
// taken away) still shows the person their progress, and says once that nothing will be saved.
TEST(StoreFolder, AReadOnlyFolderShowsTheStoredProgressAndSaysOnceThatNothingIsSaved) {
  enum class Left { Closed, AfterACrash };
  struct Case {
    const char* name;
    Left left;
    bool readersFile;  // the file is the reader's to write; only the folder is not
    const char* why;
  };
  const Case cases[] = {
      {"closed", Left::Closed, false, "the file cannot be written"},
      {"after a crash", Left::AfterACrash, false, "the file cannot be written"},
      {"closed, the reader's own file", Left::Closed, true, "attempt to write a readonly database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Left left = c.left;
    TempDir dir;
    const fs::path data = dir.path() / "data", file = data / "prefs.sqlite3";
    fs::create_directories(data);
    auto written = reliability::InChild([&](int) {
      engine::Log log;
      auto prefs = engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory);
      prefs->SetInt("Abss", 1);
      prefs->SetString("Usuario", "Ana");
      prefs->Commit();
      if (left == Left::AfterACrash) _exit(0);  // the -wal and its index stay behind
    });
    ASSERT_EQ(written.status, 0);
    ASSERT_EQ(fs::exists(data / "prefs.sqlite3-wal"), left == Left::AfterACrash);
    const std::string before = reliability::ReadFile(file);
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(data, fs::perms(0555));
    if (!c.readersFile) {
      // Run by root the reader is another user, who may not write root's files either way.
      for (const char* end : {"", "-wal", "-shm"}) {
        const fs::path f = file.string() + end;
        if (fs::exists(f)) fs::permissions(f, fs::perms(0444));
      }
    } else if (geteuid() == 0) {
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }

    auto child = reliability::InChild([&](int out) {
      // Root may write anywhere: the reader is somebody else.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
      std::ostringstream report;
      engine::Log log;
      {
        auto prefs = engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory);
        report << "Abss " << prefs->GetInt("Abss") << ", Usuario " << prefs->GetString("Usuario")
               << "\n";
        prefs->SetInt("Plancha", 1);
        report << "commit " << prefs->Commit() << ", " << prefs->Commit() << "\n";
        report << "Plancha in memory " << prefs->GetInt("Plancha") << "\n";
      }
      for (const auto& line : log.Lines()) report << line << "\n";
      reliability::Send(out, report.str());
    });
    fs::permissions(data, fs::perms(0755));
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.sent,
              "Abss 1, Usuario Ana\ncommit 0, 0\nPlancha in memory 1\n"
              "error: SqlitePrefs::Open(): could not open " +
                  Quoted(file) + " for writing (" + c.why +
                  "); opened it read-only: what it holds is shown, but nothing new will be "
                  "saved\n");
    EXPECT_TRUE(reliability::ReadFile(file) == before) << "the store changed";
  }
}

}  // namespace
