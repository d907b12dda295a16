// Power cuts, simulated the way SQLite tests itself: the writer runs on a VFS of our own that
// keeps every write made since a file's last sync apart, in memory, as a disk's cache would
// (reads see them). At a cut each held write is lost, kept, or torn (some of its 512-byte
// sectors reach the disk and some do not), and the writer ends on the spot. A kill alone
// cannot show a missing sync: the system still writes out what the process left behind.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/state/workout_record.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"
#include "tools/crashtest/crash_ledger.hpp"

namespace {

namespace fs = std::filesystem;
using reliability::TempDir;

// ---- the VFS ----------------------------------------------------------------------------------

// A write or a truncation that no sync has made durable yet.
struct Held {
  bool truncate = false;
  sqlite3_int64 offset = 0;  // where the write starts, or the size cut to
  std::string bytes;
};

struct CutFile {
  sqlite3_file base;   // base.pMethods: kMethods
  sqlite3_file* real;  // the system VFS's file, in the memory right after this one
  std::vector<Held>* held;
};

struct PowerCut {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  long operations = 0;  // writes, truncations and syncs so far
  long cutAt = -1;      // the one that never happens: the power goes first
  std::mt19937 random;
  std::vector<CutFile*> open;
};

PowerCut& State() {
  static PowerCut state;
  return state;
}

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<CutFile*>(file)->real; }
std::vector<Held>& HeldOf(sqlite3_file* file) { return *reinterpret_cast<CutFile*>(file)->held; }

int Apply(sqlite3_file* real, const Held& h) {
  return h.truncate ? real->pMethods->xTruncate(real, h.offset)
                    : real->pMethods->xWrite(real, h.bytes.data(), static_cast<int>(h.bytes.size()),
                                             h.offset);
}

// Makes everything held durable, in the order it was written.
int Flush(sqlite3_file* file) {
  for (const Held& h : HeldOf(file)) {
    if (int rc = Apply(Real(file), h); rc != SQLITE_OK) return rc;
  }
  HeldOf(file).clear();
  return SQLITE_OK;
}

// The power goes: each held write reaches the disk whole, in part or not at all.
[[noreturn]] void Cut() {
  PowerCut& s = State();
  for (CutFile* file : s.open) {
    for (const Held& h : *file->held) {
      const int fate = static_cast<int>(s.random() % 3);  // 0 lost, 1 kept, 2 torn
      if (fate == 0) continue;
      if (fate == 1 || h.truncate) {
        Apply(file->real, h);
        continue;
      }
      for (std::size_t at = 0; at < h.bytes.size(); at += 512) {
        if (s.random() % 2) continue;
        Held sector{false, h.offset + static_cast<sqlite3_int64>(at), h.bytes.substr(at, 512)};
        Apply(file->real, sector);
      }
    }
  }
  _exit(0);
}

void Tick() {
  PowerCut& s = State();
  if (++s.operations == s.cutAt) Cut();
}

sqlite3_int64 LogicalSize(sqlite3_file* file) {
  sqlite3_int64 size = 0;
  Real(file)->pMethods->xFileSize(Real(file), &size);
  for (const Held& h : HeldOf(file)) {
    size = h.truncate ? h.offset
                      : std::max(size, h.offset + static_cast<sqlite3_int64>(h.bytes.size()));
  }
  return size;
}

int Close(sqlite3_file* file) {
  // A file closed unsynced still reaches the disk in time; no cut comes between here and there.
  Flush(file);
  const int rc = Real(file)->pMethods->xClose(Real(file));
  auto& open = State().open;
  open.erase(std::remove(open.begin(), open.end(), reinterpret_cast<CutFile*>(file)), open.end());
  delete reinterpret_cast<CutFile*>(file)->held;
  return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* out = static_cast<char*>(buffer);
  std::memset(out, 0, static_cast<std::size_t>(amount));
  const int rc = Real(file)->pMethods->xRead(Real(file), out, amount, offset);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  const sqlite3_int64 end = offset + amount;
  for (const Held& h : HeldOf(file)) {
    if (h.truncate) {
      if (h.offset < end) {
        const sqlite3_int64 from = std::max(h.offset, offset);
        std::memset(out + (from - offset), 0, static_cast<std::size_t>(end - from));
      }
      continue;
    }
    const sqlite3_int64 from = std::max(offset, h.offset);
    const sqlite3_int64 to = std::min(end, h.offset + static_cast<sqlite3_int64>(h.bytes.size()));
    if (from < to) {
      std::memcpy(out + (from - offset), h.bytes.data() + (from - h.offset),
                  static_cast<std::size_t>(to - from));
    }
  }
  return end > LogicalSize(file) ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  Tick();
  HeldOf(file).push_back(
      {false, offset,
       std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(amount))});
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  Tick();
  HeldOf(file).push_back({true, size, {}});
  return SQLITE_OK;
}

int Sync(sqlite3_file* file, int flags) {
  Tick();
  if (int rc = Flush(file); rc != SQLITE_OK) return rc;
  return Real(file)->pMethods->xSync(Real(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  *size = LogicalSize(file);
  return SQLITE_OK;
}

// The rest is the system's own.
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }

// Version 2: shared memory for the WAL index, but no memory-mapped reads that would pass by
// the writes held here.
const sqlite3_io_methods kMethods = {2,
                                     &Close,
                                     &Read,
                                     &Write,
                                     &Truncate,
                                     &Sync,
                                     &FileSize,
                                     &Lock,
                                     &Unlock,
                                     &CheckReservedLock,
                                     &FileControl,
                                     &SectorSize,
                                     &DeviceCharacteristics,
                                     &ShmMap,
                                     &ShmLock,
                                     &ShmBarrier,
                                     &ShmUnmap,
                                     nullptr,
                                     nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* cut = reinterpret_cast<CutFile*>(file);
  cut->base.pMethods = nullptr;
  cut->real = reinterpret_cast<sqlite3_file*>(cut + 1);
  sqlite3_vfs* real = State().real;
  const int rc = real->xOpen(real, name, cut->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (cut->real->pMethods) cut->real->pMethods->xClose(cut->real);
    return rc;
  }
  cut->held = new std::vector<Held>();
  cut->base.pMethods = &kMethods;
  State().open.push_back(cut);
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  return State().real->xDelete(State().real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return State().real->xAccess(State().real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return State().real->xFullPathname(State().real, name, size, out);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
  return State().real->xRandomness(State().real, size, out);
}
int Sleep(sqlite3_vfs*, int micro) { return State().real->xSleep(State().real, micro); }
int CurrentTime(sqlite3_vfs*, double* out) { return State().real->xCurrentTime(State().real, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) {
  return State().real->xGetLastError(State().real, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return State().real->xCurrentTimeInt64(State().real, out);
}

// Makes the VFS every later connection of this process uses; the power goes at the `cutAt`th
// write, truncation or sync from now.
void InstallPowerCut(long cutAt, unsigned seed) {
  PowerCut& s = State();
  s.real = sqlite3_vfs_find("unix");
  s.vfs = sqlite3_vfs{};
  s.vfs.iVersion = 2;
  s.vfs.szOsFile = static_cast<int>(sizeof(CutFile)) + s.real->szOsFile;
  s.vfs.mxPathname = s.real->mxPathname;
  s.vfs.zName = "powercut";
  s.vfs.xOpen = &Open;
  s.vfs.xDelete = &Delete;
  s.vfs.xAccess = &Access;
  s.vfs.xFullPathname = &FullPathname;
  s.vfs.xRandomness = &Randomness;
  s.vfs.xSleep = &Sleep;
  s.vfs.xCurrentTime = &CurrentTime;
  s.vfs.xGetLastError = &GetLastError;
  s.vfs.xCurrentTimeInt64 = &CurrentTimeInt64;
  s.operations = 0;
  s.cutAt = cutAt;
  s.random.seed(seed);
  sqlite3_vfs_register(&s.vfs, 1);
}

// ---- the test ---------------------------------------------------------------------------------

// The store's frames as the crash test's ledger writes them, one commit a frame, each
// acknowledged on the pipe once its commit returned.
void WriteUntilThePowerGoes(const fs::path& dir, int out, long cutAt, unsigned seed) {
  InstallPowerCut(cutAt, seed);
  engine::Log log;
  auto prefs = engine::SqlitePrefs::Open(dir, log, app::kWorkoutHistory);
  for (const auto& line : log.Lines()) reliability::Send(out, "log " + line + "\n");
  while (true) {
    const int frame = prefs->GetInt("frame") + 1;
    crashtest::Ledger::Write(*prefs, frame);
    if (!prefs->Commit()) {
      reliability::Send(out, "commit failed\n");
      _exit(0);
    }
    reliability::Send(out, "ack " + std::to_string(frame) + "\n");
  }
}

// The first commit makes the store's file: a cut at any point of it leaves either no store or
// the whole commit, never something the next start calls broken.
TEST(PowerCut, ACutDuringTheFirstCommitLeavesNoStoreOrTheWholeCommit) {
  int cut = 0, made = 0;
  for (long cutAt = 1; cutAt <= 12; ++cutAt) {
    SCOPED_TRACE("cut at operation " + std::to_string(cutAt));
    TempDir dir;
    auto child = reliability::InChild([&](int out) {
      InstallPowerCut(cutAt, static_cast<unsigned>(cutAt));
      engine::Log log;
      auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
      crashtest::Ledger::Write(*prefs, 1);
      reliability::Send(out, prefs->Commit() ? "ack" : "commit failed");
      _exit(0);
    });
    ASSERT_EQ(child.status, 0);
    engine::Log log;
    {
      auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
      if (child.sent == "ack") {
        ++made;
        EXPECT_EQ(crashtest::Ledger::Check(prefs->All(), 1).lostValues, 0);
      } else {
        ++cut;
        EXPECT_EQ(child.sent, "");
        EXPECT_TRUE(prefs->All().empty());
      }
      crashtest::Ledger::Write(*prefs, 2);
      EXPECT_TRUE(prefs->Commit());
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>());
    EXPECT_EQ(reliability::IntegrityCheck(dir.Path() / "prefs.sqlite3"), "ok");
  }
  EXPECT_GT(cut, 0);
  EXPECT_GT(made, 0);
}

TEST(PowerCut, EveryAcknowledgedFrameOutlivesEveryCutAndTheFileStaysSound) {
  TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite3";
  {
    engine::Log log;
    // A store to begin with, made with the power on; the cuts fall on later commits.
    auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
    crashtest::Ledger::Write(*prefs, 1);
    ASSERT_TRUE(prefs->Commit());
    ASSERT_EQ(log.Lines(), std::vector<std::string>());
  }
  std::mt19937 random(20261223);
  int acknowledged = 1, cuts = 0;
  long lastCutAt = 0;
  for (int round = 0; round < 120; ++round) {
    // Now and then late in a long run, so that checkpoints are cut too.
    const long cutAt = 1 + static_cast<long>(random() % (round % 10 == 9 ? 3000 : 200));
    const unsigned seed = static_cast<unsigned>(random());
    SCOPED_TRACE("round " + std::to_string(round) + ", cut at operation " + std::to_string(cutAt) +
                 ", seed " + std::to_string(seed));
    auto child = reliability::InChild(
        [&](int out) { WriteUntilThePowerGoes(dir.Path(), out, cutAt, seed); });
    ASSERT_EQ(child.status, 0);
    std::istringstream sent(child.sent);
    for (std::string word; sent >> word;) {
      if (word == "ack") {
        sent >> acknowledged;
      } else {
        std::string rest;
        std::getline(sent, rest);
        FAIL() << word << rest;
      }
    }
    ++cuts;
    lastCutAt = cutAt;

    engine::Log log;
    engine::Prefs::Map store;
    {
      auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
      store = prefs->All();
    }
    ASSERT_EQ(log.Lines(), std::vector<std::string>());
    const crashtest::Ledger::Verdict verdict = crashtest::Ledger::Check(store, acknowledged);
    std::string problems;
    for (const auto& p : verdict.problems) problems += "\n" + p;
    ASSERT_EQ(verdict.lostValues, 0) << "acknowledged " << acknowledged << problems;
    ASSERT_TRUE(verdict.wholeFrame) << problems;
    ASSERT_EQ(reliability::IntegrityCheck(file), "ok");
    acknowledged = crashtest::Ledger::FrameOf(store);
  }
  EXPECT_EQ(cuts, 120);
  EXPECT_GT(acknowledged, 1000) << "too few frames were written to test much (last cut at "
                                << lastCutAt << ")";
}

}  // namespace
