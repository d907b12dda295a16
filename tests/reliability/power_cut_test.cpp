// Power cuts, simulated the way SQLite tests itself: the writer runs on a VFS of our own that
// keeps every write made since a file's last sync apart, in memory, as a disk's cache would
// (reads see them, closing the file does not make them durable). The names in the folder are
// kept the same way: a file made, renamed or removed is so on the disk only once the folder has
// been synced (the store's own renames and syncs are told to the simulation by the store's file
// helpers). At a cut each held write is lost, kept, or torn (some of its 512-byte sectors reach
// the disk and some do not), every change of names since the folder's last sync is undone, and
// the writer ends on the spot. A kill alone cannot show a missing sync: the system still writes
// out what the process left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/state/workout_record.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "engine/store/store_files.hpp"
#include "tests/support/reliability.hpp"
#include "tools/crashtest/crash_ledger.hpp"

namespace {

namespace fs = std::filesystem;
using reliability::TempDir;

// ---- the simulated disk -----------------------------------------------------------------------

// A write or a truncation that no sync has made durable yet.
struct Held {
  bool truncate = false;
  sqlite3_int64 offset = 0;  // where the write starts, or the size cut to
  std::string bytes;
};

// A change of the folder's names that no sync of the folder has made durable yet; undone at a
// cut by putting `to` back at `from` (a new file: `from` is empty and `to` goes; a removed
// one: `to` is where it waits, linked, to come back).
struct NameChange {
  fs::path from, to;
};

struct PowerCut {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  long operations = 0;  // writes, truncations, syncs and changes of names so far
  long cutAt = -1;      // the one that never happens: the power goes first
  std::mt19937 random;
  std::map<ino_t, std::vector<Held>> held;  // by file, whatever its name now
  std::map<ino_t, fs::path> names;          // where each file with held writes is now
  std::vector<NameChange> names_changed;    // oldest first
  fs::path removed;                         // where removed files wait for a cut
  int removals = 0;
};

PowerCut& State() {
  static PowerCut state;
  return state;
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int Apply(int fd, const Held& h) {
  if (h.truncate) return ::ftruncate(fd, h.offset) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
  return ::pwrite(fd, h.bytes.data(), h.bytes.size(), h.offset) ==
                 static_cast<ssize_t>(h.bytes.size())
             ? SQLITE_OK
             : SQLITE_IOERR_WRITE;
}

// Makes the writes held for the file `inode` durable, in the order they were made.
int Flush(ino_t inode) {
  PowerCut& s = State();
  auto it = s.held.find(inode);
  if (it == s.held.end()) return SQLITE_OK;
  const int fd = ::open(s.names[inode].c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return SQLITE_IOERR_WRITE;
  int rc = SQLITE_OK;
  for (const Held& h : it->second) {
    if (rc == SQLITE_OK) rc = Apply(fd, h);
  }
  ::close(fd);
  s.held.erase(it);
  return rc;
}

void FolderSynced() { State().names_changed.clear(); }

// The power goes: each held write reaches the disk whole, in part or not at all, and the names
// go back to what the folder's last sync left.
[[noreturn]] void Cut() {
  PowerCut& s = State();
  for (const auto& [inode, writes] : s.held) {
    const int fd = ::open(s.names[inode].c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (const Held& h : writes) {
      const int fate = static_cast<int>(s.random() % 3);  // 0 lost, 1 kept, 2 torn
      if (fate == 0) continue;
      if (fate == 1 || h.truncate) {
        Apply(fd, h);
        continue;
      }
      for (std::size_t at = 0; at < h.bytes.size(); at += 512) {
        if (s.random() % 2) continue;
        Apply(fd, {false, h.offset + static_cast<sqlite3_int64>(at), h.bytes.substr(at, 512)});
      }
    }
    ::close(fd);
  }
  for (auto it = s.names_changed.rbegin(); it != s.names_changed.rend(); ++it) {
    if (it->from.empty()) {
      ::unlink(it->to.c_str());
    } else {
      ::rename(it->to.c_str(), it->from.c_str());
    }
  }
  _exit(0);
}

void Tick() {
  PowerCut& s = State();
  if (++s.operations == s.cutAt) Cut();
}

// What the store does outside SQLite, as the store's file helpers tell it.
class StoreFiles final : public engine::store_files::FileEvents {
 public:
  void Made(const fs::path& file) override {
    State().names_changed.push_back({{}, file});
    Tick();
  }
  void Renamed(const fs::path& from, const fs::path& to) override {
    PowerCut& s = State();
    s.names_changed.push_back({from, to});
    if (const ino_t inode = InodeOf(to); s.held.count(inode)) s.names[inode] = to;
    Tick();
  }
  void Removing(const fs::path& path) override { Remove(path); }
  void Synced(const fs::path& path, bool folder) override {
    Tick();
    if (folder) {
      FolderSynced();
    } else {
      Flush(InodeOf(path));
    }
  }

  // Keeps the file at `path` where a cut can bring it back from, before it is removed.
  static void Remove(const fs::path& path) {
    PowerCut& s = State();
    const fs::path kept = s.removed / std::to_string(++s.removals);
    if (::link(path.c_str(), kept.c_str()) != 0) return;
    s.names_changed.push_back({path, kept});
    if (const ino_t inode = InodeOf(kept); s.held.count(inode)) s.names[inode] = kept;
  }
};

// ---- the VFS ----------------------------------------------------------------------------------

struct CutFile {
  sqlite3_file base;   // base.pMethods: kMethods
  sqlite3_file* real;  // the system VFS's file, in the memory right after this one
  ino_t inode;         // 0: a file without a name, written through
  bool syncsFolder;    // SQLite syncs the folder at this new journal's first sync
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<CutFile*>(file)->real; }
ino_t InodeOfFile(sqlite3_file* file) { return reinterpret_cast<CutFile*>(file)->inode; }
const std::vector<Held>* HeldOf(sqlite3_file* file) {
  auto it = State().held.find(InodeOfFile(file));
  return it == State().held.end() ? nullptr : &it->second;
}

sqlite3_int64 LogicalSize(sqlite3_file* file) {
  sqlite3_int64 size = 0;
  Real(file)->pMethods->xFileSize(Real(file), &size);
  if (const auto* held = HeldOf(file)) {
    for (const Held& h : *held) {
      size = h.truncate ? h.offset
                        : std::max(size, h.offset + static_cast<sqlite3_int64>(h.bytes.size()));
    }
  }
  return size;
}

int Close(sqlite3_file* file) {
  // What is held stays held: a close makes nothing durable.
  return Real(file)->pMethods->xClose(Real(file));
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* out = static_cast<char*>(buffer);
  std::memset(out, 0, static_cast<std::size_t>(amount));
  const int rc = Real(file)->pMethods->xRead(Real(file), out, amount, offset);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  const sqlite3_int64 end = offset + amount;
  const auto* held = HeldOf(file);
  if (!held) return rc;
  for (const Held& h : *held) {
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
  if (InodeOfFile(file) == 0)
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
  Tick();
  State().held[InodeOfFile(file)].push_back(
      {false, offset,
       std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(amount))});
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (InodeOfFile(file) == 0) return Real(file)->pMethods->xTruncate(Real(file), size);
  Tick();
  State().held[InodeOfFile(file)].push_back({true, size, {}});
  return SQLITE_OK;
}

int Sync(sqlite3_file* file, int flags) {
  Tick();
  if (int rc = Flush(InodeOfFile(file)); rc != SQLITE_OK) return rc;
  auto* cut = reinterpret_cast<CutFile*>(file);
  if (cut->syncsFolder) {
    cut->syncsFolder = false;
    FolderSynced();
  }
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
  const bool made = name && (flags & SQLITE_OPEN_CREATE) && InodeOf(name) == 0;
  sqlite3_vfs* real = State().real;
  const int rc = real->xOpen(real, name, cut->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (cut->real->pMethods) cut->real->pMethods->xClose(cut->real);
    return rc;
  }
  cut->inode = name ? InodeOf(name) : 0;
  if (cut->inode != 0 && State().held.count(cut->inode) == 0) State().names[cut->inode] = name;
  // As SQLite's own VFS does: a journal it made has the folder synced at its first sync.
  cut->syncsFolder =
      made &&
      (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL)) != 0;
  if (made) State().names_changed.push_back({{}, name});
  cut->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  Tick();
  StoreFiles::Remove(name);
  const int rc = State().real->xDelete(State().real, name, syncDir);
  if (rc == SQLITE_OK && syncDir) FolderSynced();
  return rc;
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

// Makes the VFS every later connection of this process uses, and tells the store's file
// helpers to report to it; the power goes at the `cutAt`th write, truncation, sync or change of
// names from now. Removed files wait in `removed` (on the same file system) for a cut.
void InstallPowerCut(long cutAt, unsigned seed, const fs::path& removed) {
  static StoreFiles files;
  engine::store_files::SetFileEvents(&files);
  PowerCut& s = State();
  s.removed = removed;
  fs::create_directories(removed);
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
// acknowledged on the pipe once its commit returned. The data folder is dir/data.
void WriteUntilThePowerGoes(const fs::path& dir, int out, long cutAt, unsigned seed) {
  InstallPowerCut(cutAt, seed, dir / "removed");
  engine::Log log;
  auto prefs = engine::SqlitePrefs::Open(dir / "data", log, app::kWorkoutHistory);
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

// The last frame a writer acknowledged (0: none); anything else it said is a failure.
int Acknowledged(const std::string& said) {
  int acknowledged = 0;
  std::istringstream sent(said);
  for (std::string word; sent >> word;) {
    if (word == "ack") {
      sent >> acknowledged;
    } else {
      std::string rest;
      std::getline(sent, rest);
      ADD_FAILURE() << word << rest;
    }
  }
  return acknowledged;
}

// The first commit makes the store's file: a cut during it or during the commits after it,
// while the new file's contents and name may not be on the disk yet, leaves either no store or
// every acknowledged frame, never something the next start calls broken.
TEST(PowerCut, ACutDuringOrAfterTheFirstCommitLeavesNoStoreOrEveryAcknowledgedFrame) {
  int none = 0, some = 0;
  for (long cutAt = 1; cutAt <= 40; ++cutAt) {
    SCOPED_TRACE("cut at operation " + std::to_string(cutAt));
    TempDir dir;
    const fs::path data = dir.Path() / "data";
    auto child = reliability::InChild([&](int out) {
      WriteUntilThePowerGoes(dir.Path(), out, cutAt, static_cast<unsigned>(cutAt));
    });
    ASSERT_EQ(child.status, 0);
    const int acknowledged = Acknowledged(child.sent);
    engine::Log log;
    {
      auto prefs = engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory);
      if (acknowledged > 0) {
        ++some;
        const crashtest::Ledger::Verdict verdict =
            crashtest::Ledger::Check(prefs->All(), acknowledged);
        EXPECT_EQ(verdict.lostValues, 0) << "acknowledged " << acknowledged;
        EXPECT_TRUE(verdict.wholeFrame);
      } else {
        ++none;
        EXPECT_TRUE(prefs->All().empty());
      }
      crashtest::Ledger::Write(*prefs, acknowledged + 2);
      EXPECT_TRUE(prefs->Commit());
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>());
    EXPECT_EQ(reliability::IntegrityCheck(data / "prefs.sqlite3"), "ok");
  }
  EXPECT_GT(none, 0);
  EXPECT_GT(some, 0);
}

TEST(PowerCut, EveryAcknowledgedFrameOutlivesEveryCutAndTheFileStaysSound) {
  TempDir dir;
  const fs::path data = dir.Path() / "data", file = data / "prefs.sqlite3";
  {
    engine::Log log;
    // A store to begin with, made with the power on; the cuts fall on later commits.
    auto prefs = engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory);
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
    acknowledged = std::max(acknowledged, Acknowledged(child.sent));
    ASSERT_FALSE(HasFailure());
    ++cuts;
    lastCutAt = cutAt;

    engine::Log log;
    engine::Prefs::Map store;
    {
      auto prefs = engine::SqlitePrefs::Open(data, log, app::kWorkoutHistory);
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
