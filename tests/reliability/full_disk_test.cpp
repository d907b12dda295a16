// A disk that fills up (a file-size limit on a forked process stands in for it) while the app
// runs on the real store: the frames go on, the app reads what it wrote, one error is logged,
// and what was committed before is intact.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <sstream>

#include "app/state/workout_record.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"

namespace {

namespace fs = std::filesystem;
using reliability::Quoted;
using reliability::TempDir;

struct Flood {
  bool on = false;
};

// Counts its frames in the store and, once the flood is on, also writes a large value.
class FrameCounter : public engine::Component {
 protected:
  void OnFrame() override {
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    const int frames = prefs.GetInt("frames") + 1;
    prefs.SetInt("frames", frames);
    if (GetRuntime().Shared<Flood>().on) {
      prefs.SetString("flood", std::string(1 << 20, 'f') + std::to_string(frames));
    }
  }
};

void LimitFileSize(rlim_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The size of the largest file in `dir`: a limit there lets nothing grow.
rlim_t LargestFile(const fs::path& dir) {
  rlim_t largest = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) largest = std::max<rlim_t>(largest, entry.file_size());
  }
  return largest;
}

enum class When { AfterFiveFrames, BeforeTheStoreExists };
enum class Then { DiesWhileFull, ClosesWhileFull, GetsRoomAgain };

struct FullDiskCase {
  const char* name;
  When when;
  Then then;
  std::string report;  // what the app saw; FILE stands for the store's path
  int storedFrames;    // "frames" in the store reopened afterwards
  bool floodStored;
};

const std::string kCommitError =
    "error: SqlitePrefs::Commit(): could not write to FILE (disk I/O error); keeping the changes "
    "in memory and trying again at the next commit\n";

// The store is made by its first commit: on a full disk that commit fails, and the next
// ones try again.
const std::string kCreateError =
    "error: SqlitePrefs::Commit(): could not create the store FILE (disk I/O error); keeping the "
    "changes in memory and trying again at the next commit\n";

const FullDiskCase kFullDiskCases[] = {
    {"TheDiskFillsWhileTheAppRuns", When::AfterFiveFrames, Then::DiesWhileFull,
     "frames 10, flood in memory 1, unsaved 1\n" + kCommitError, 5, false},
    {"TheAppClosesWhileTheDiskIsFull", When::AfterFiveFrames, Then::ClosesWhileFull,
     "frames 10, flood in memory 1, unsaved 1\n" + kCommitError, 5, false},
    {"TheDiskGetsRoomAgain", When::AfterFiveFrames, Then::GetsRoomAgain,
     "frames 10, flood in memory 1, unsaved 1\nframes 11, unsaved 0\n" + kCommitError, 11, true},
    {"TheDiskIsFullBeforeTheStoreExists", When::BeforeTheStoreExists, Then::DiesWhileFull,
     "frames 10, flood in memory 1, unsaved 1\n" + kCreateError, 0, false},
    {"TheDiskGetsRoomBeforeTheStoreExists", When::BeforeTheStoreExists, Then::GetsRoomAgain,
     "frames 10, flood in memory 1, unsaved 1\nframes 11, unsaved 0\n" + kCreateError, 11, true},
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, TheAppGoesOnInMemoryLogsOneErrorAndKeepsWhatWasCommitted) {
  const FullDiskCase& c = GetParam();
  TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite3";
  auto child = reliability::InChild([&](int out) {
    signal(SIGXFSZ, SIG_IGN);
    if (c.when == When::BeforeTheStoreExists) LimitFileSize(0);
    std::ostringstream report;
    engine::Log storeLog;
    engine::Registry registry;
    registry.Add<FrameCounter>("FrameCounter");
    auto scenes = std::make_shared<engine::CodeScenes>();
    scenes->Scene("Count", [](engine::Runtime& rt) {
      rt.CreateObject("Counter").AddComponent<FrameCounter>();
    });
    auto rt = std::make_unique<engine::Runtime>(
        registry, engine::SqlitePrefs::Open(dir.Path(), storeLog, app::kWorkoutHistory));
    rt->SetSceneSource(scenes);
    rt->LoadScene("Count");
    rt->ApplyPendingLoads();
    for (int i = 0; i < 5; ++i) rt->Tick(1.0f / 60);
    if (c.when == When::AfterFiveFrames) LimitFileSize(LargestFile(dir.Path()));
    rt->Shared<Flood>().on = true;
    for (int i = 0; i < 5; ++i) rt->Tick(1.0f / 60);
    engine::Prefs& prefs = rt->GetPrefs();
    report << "frames " << prefs.GetInt("frames") << ", flood in memory "
           << (prefs.GetString("flood") == std::string(1 << 20, 'f') + "10") << ", unsaved "
           << prefs.HasDirty() << "\n";
    if (c.then == Then::GetsRoomAgain) {
      LimitFileSize(RLIM_INFINITY);
      rt->Tick(1.0f / 60);
      report << "frames " << prefs.GetInt("frames") << ", unsaved " << prefs.HasDirty() << "\n";
    }
    for (const auto& line : rt->GetLog().Lines()) report << line << "\n";
    if (c.then == Then::ClosesWhileFull) rt.reset();  // its last commit fails too, quietly
    for (const auto& line : storeLog.Lines()) report << line << "\n";
    reliability::Send(out, report.str());
    _exit(0);  // with the store still open when it dies while full
  });
  ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
  std::string report = c.report;
  for (std::size_t at; (at = report.find("FILE")) != std::string::npos;) {
    report.replace(at, 4, Quoted(file));
  }
  EXPECT_EQ(child.sent, report);

  engine::Log log;
  {
    auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
    EXPECT_EQ(prefs->GetInt("frames"), c.storedFrames);
    EXPECT_EQ(prefs->Find("flood") != nullptr, c.floodStored);
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>());
  if (c.storedFrames == 0) {
    EXPECT_FALSE(fs::exists(file)) << "a store without a commit in it";
  } else {
    EXPECT_EQ(reliability::IntegrityCheck(file), "ok");
  }
}

INSTANTIATE_TEST_SUITE_P(Store, FullDisk, testing::ValuesIn(kFullDiskCases),
                         [](const testing::TestParamInfo<FullDiskCase>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace

namespace {

// A disk that is already full when the app starts must not pass for a broken store: the store
// stays where it is, untouched, for the next start with room.
TEST(FullDiskAtStart, AGoodStoreIsNeitherMovedAsideNorChanged) {
  TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite3";
  {
    engine::Log log;
    engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory)->SetInt("frames", 5);
  }
  const std::string before = reliability::ReadFile(file);
  for (rlim_t limit : {rlim_t(0), rlim_t(4096)}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    auto child = reliability::InChild([&](int out) {
      signal(SIGXFSZ, SIG_IGN);
      LimitFileSize(limit);
      engine::Log log;
      {
        auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
        prefs->SetInt("frames", 6);
        prefs->Commit();
      }
      std::ostringstream report;
      report << log.Lines().size() << " lines";
      for (const auto& line : log.Lines()) report << "\n" << line;
      reliability::Send(out, report.str());
    });
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
    EXPECT_THAT(child.sent, testing::StartsWith("1 lines\nerror: SqlitePrefs::"));
    EXPECT_THAT(child.sent, testing::Not(testing::HasSubstr("not a preference store")));
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      EXPECT_EQ(entry.path().string().find(".broken"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(reliability::ReadFile(file) == before) << "the store's file changed";
  }
  engine::Log log;
  EXPECT_EQ(engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory)->GetInt("frames"), 5);
  EXPECT_EQ(log.Lines(), std::vector<std::string>());
}

}  // namespace
