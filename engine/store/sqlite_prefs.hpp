#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/core/prefs.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Thrown when another process already uses the data folder.
class PrefsLocked : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// The durable store: an SQLite database DIR/prefs.sqlite3, guarded by a lock on DIR/prefs.lock
// so that one process at a time owns the folder; when the store is a link to a file elsewhere,
// the prefs.lock beside that file is held too, so that two folders cannot share one store.
class SqlitePrefs final : public Prefs {
 public:
  // Opens DIR/prefs.sqlite3 (creating DIR if needed); a missing store is made by the first
  // commit that has something to write. Throws PrefsLocked when another process holds the
  // folder. A file that is not a usable store is moved aside, never deleted or
  // overwritten; an "error: " line in `log` says where it went, and the store starts empty. A
  // good store that cannot be written (a read-only folder) is opened read-only: what it holds is
  // read, one "error: " line says that nothing new will be saved, and commits keep the changes
  // in memory without a word. The records are kept in a table laid out as `records` says (it
  // must outlive the store); a layout whose names cannot name a table throws
  // std::invalid_argument.
  static std::unique_ptr<SqlitePrefs> Open(const std::filesystem::path& dataDir, Log& log,
                                           const RecordLayout& records);

  // Writes every dirty key in one transaction; on failure logs once until the next success.
  bool Commit() override;
  // Commits what is dirty, then closes the database and releases the folder.
  ~SqlitePrefs() override;

  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

 private:
  SqlitePrefs(std::filesystem::path file, Log& log, const RecordLayout& layout)
      : file_(std::move(file)), log_(log), layout_(layout) {}

  void LockFolder(const std::filesystem::path& dataDir);
  // How Attach opens the file: to read and write; to read only; or, when even reading needs to
  // write (a WAL store in a folder that cannot take its index), as a file nobody changes.
  enum class Access { ReadWrite, ReadOnly, Immutable };
  // How an Attach ended: open, or not with the file or the disk (not the file) at fault.
  enum class Attached { Open, FileFault, DiskFault };
  // Opens and checks the file; otherwise says why in `why`.
  Attached Attach(std::string& why, Access access = Access::ReadWrite);
  // Attach's last step on a checked file: the journal, the missing tables and the statements.
  bool Prepare(std::string& why, bool hasPrefs, bool hasRecords);
  // Attach for reading only, as a file nobody changes when need be; the store is read-only
  // once it is open.
  Attached AttachReadOnly();
  // The first commit of a store that has no file yet: builds the file whole under another name
  // (Build), makes it durable and gives it the store's name (Install), then opens it.
  bool Create();
  bool Build(const std::filesystem::path& building, std::string& why);
  bool Install(const std::filesystem::path& building, std::string& why);
  // Writes the dirty keys and the pending records inside `db`'s open transaction.
  bool WriteDirty(sqlite3* db, sqlite3_stmt* upsert, std::string& why);
  // Logs why the folder could not be locked, if it could not.
  void SayLockTrouble();
  void Detach();

  std::filesystem::path file_;
  Log& log_;
  const RecordLayout& layout_;
  int lockFd_ = -1;
  int storeLockFd_ = -1;     // the lock beside the store's real file, when that is elsewhere
  std::string lockTrouble_;  // why the folder could not be locked, said once the store is open
  // Where the store stands; what a commit does follows from it.
  enum class State {
    InMemory,       // no file is open nor to be made: commits keep the changes in memory
    Unborn,         // no file yet: the first commit that writes something makes it
    UnbornFailing,  // a first commit failed and said so; quiet until one succeeds
    Open,           // the file is open to be written
    Failing,        // the last commit failed and said so; quiet until one succeeds
    ReadOnly,       // opened read-only: commits keep the changes in memory
  };
  State state_ = State::InMemory;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace engine
