#include "engine/store/sqlite_prefs.hpp"

#include "engine/store/sqlite_records.hpp"
#include "engine/store/store_files.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace engine {

namespace fs = std::filesystem;
using records_table::ColumnText;
using store_files::Exists;
using store_files::Quote;
using store_files::RemoveIfThere;
using store_files::RenameNoReplace;
using store_files::SyncPath;
using store_files::WithSuffix;

// --- SqlitePrefs: helpers ----------------------------------------------------------------------

namespace {

constexpr const char* kInMemoryOnly = "running on an in-memory store, nothing will be saved";

constexpr const char* kCreatePrefs =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT "
    "ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// SQLite repairs or deletes the -wal sibling of whatever it opens, so a file that plainly is
// not a database must be turned away before SQLite sees it.
bool LooksLikeDatabase(const fs::path& file) {
  std::error_code ec;
  fs::file_status status = fs::status(file, ec);
  // A link to nowhere is something in the way, not a store yet to be made.
  if (status.type() == fs::file_type::not_found) return !fs::is_symlink(file, ec);
  if (status.type() != fs::file_type::regular) return false;
  if (fs::file_size(file, ec) == 0 && !ec) return true;
  static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
  char header[20] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(header, sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    return false;
  }
  // The write and read format versions: anything but rollback (1) or WAL (2) opens read-only
  // or not at all, and a store that cannot be written is no store.
  auto known = [](char version) { return version == 1 || version == 2; };
  return known(header[18]) && known(header[19]);
}

// An SQLite file: URI naming `file` as one that nobody changes while it is open.
std::string ImmutableUri(const fs::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : file.string()) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

constexpr std::string_view kSiblings[] = {"-wal", "-shm", "-journal"};

// Moves `file` and its journal siblings to the first free FILE.broken-N. Returns the new path,
// or an empty one with `why` filled when that failed.
fs::path MoveAside(const fs::path& file, std::string& why) {
  for (int n = 1; n < 100000; ++n) {
    fs::path target = WithSuffix(file, ".broken-" + std::to_string(n));
    bool taken = Exists(target);
    for (std::string_view sibling : kSiblings) taken = taken || Exists(WithSuffix(target, sibling));
    if (taken) continue;
    if (!RenameNoReplace(file, target)) {
      if (errno == EEXIST) continue;
      why = std::strerror(errno);
      return {};
    }
    for (std::string_view sibling : kSiblings) {
      fs::path from = WithSuffix(file, sibling);
      if (Exists(from) && !RenameNoReplace(from, WithSuffix(target, sibling))) {
        why = "moved it to " + Quote(target) + " but not " + Quote(from) + ": " +
              std::strerror(errno);
        return {};
      }
    }
    return target;
  }
  why = "no free name beside it";
  return {};
}

// Steps `statement` to completion; false on an error, with `why` filled from `db`.
bool Run(sqlite3* db, sqlite3_stmt* statement, std::string& why) {
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
  sqlite3_reset(statement);
  return rc == SQLITE_DONE;
}

// Runs `sql` and hands each row to `row`, which may return false to call the result unusable.
bool Query(sqlite3* db, const char* sql, std::string& why,
           const std::function<bool(sqlite3_stmt*)>& row) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return false;
  }
  int rc = SQLITE_OK;
  bool usable = true;
  while (usable && (rc = sqlite3_step(statement)) == SQLITE_ROW) usable = row(statement);
  if (usable && rc != SQLITE_DONE) why = sqlite3_errmsg(db);
  if (!usable && why.empty()) why = std::string("unexpected result of ") + sql;
  sqlite3_finalize(statement);
  return usable && rc == SQLITE_DONE;
}

}  // namespace

// --- SqlitePrefs -------------------------------------------------------------------------------

std::unique_ptr<SqlitePrefs> SqlitePrefs::Open(const fs::path& dataDir, Log& log,
                                               const RecordLayout& records) {
  std::string unnameable;
  if (!records_table::Nameable(records, unnameable)) throw std::invalid_argument(unnameable);
  std::unique_ptr<SqlitePrefs> prefs(new SqlitePrefs(dataDir / "prefs.sqlite3", log, records));
  if (std::string why; !store_files::MakePrivateFolder(dataDir, why)) {
    log.Error("SqlitePrefs::Open(): " + why + "; " + kInMemoryOnly);
    return prefs;
  }
  prefs->LockFolder(dataDir);

  const fs::path& file = prefs->file_;
  // No store yet: it is made by the first commit that has something to write, so that the
  // file appears with that commit in it, durable at once, and a run that writes nothing leaves
  // none.
  if (!Exists(file)) {
    prefs->state_ = State::Unborn;
    prefs->SayLockTrouble();
    return prefs;
  }
  // A file that was missing or empty holds nothing worth keeping aside if it cannot be set up.
  std::error_code sizeError;
  const bool hadContent = Exists(file) && !(fs::is_regular_file(file, sizeError) &&
                                            fs::file_size(file, sizeError) == 0 && !sizeError);
  std::string why;
  Attached attached = prefs->Attach(why);
  if (attached == Attached::Open) {
    prefs->state_ = State::Open;
    prefs->SayLockTrouble();
    return prefs;
  }
  if (hadContent && attached == Attached::DiskFault) attached = prefs->AttachReadOnly();
  if (attached == Attached::Open) {
    log.Error("SqlitePrefs::Open(): could not open " + Quote(file) + " for writing (" + why +
              "); opened it read-only: what it holds is shown, but nothing new will be saved");
    return prefs;
  }
  if (hadContent && attached == Attached::DiskFault) {
    // A full disk or a read-only folder says nothing about the file: leave it where it is.
    log.Error("SqlitePrefs::Open(): could not open " + Quote(file) + " (" + why +
              "); left it as it is; " + kInMemoryOnly);
    return prefs;
  }
  if (hadContent) {
    std::string moveWhy;
    fs::path aside = MoveAside(file, moveWhy);
    if (aside.empty()) {
      log.Error("SqlitePrefs::Open(): " + Quote(file) +
                " is not a preference store and could not be moved aside (" + moveWhy + "); " +
                kInMemoryOnly);
      return prefs;
    }
    log.Error("SqlitePrefs::Open(): " + Quote(file) + " is not a preference store; moved it to " +
              Quote(aside) + " and started on an empty store");
    why.clear();
    if (prefs->Attach(why) == Attached::Open) {
      prefs->state_ = State::Open;
      prefs->SayLockTrouble();
      return prefs;
    }
  }
  log.Error("SqlitePrefs::Open(): could not create a new store at " + Quote(file) + " (" + why +
            "); " + kInMemoryOnly);
  return prefs;
}

namespace {

// Opens and locks `lockFile` for good; -1 with errno set when it cannot. A folder that cannot
// be written still has its lock taken when the lock file is there to read.
int TakeLock(const fs::path& lockFile) {
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, store_files::kFileMode);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool SameFile(int fd, const fs::path& path) {
  struct stat a {
  }, b{};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

void SqlitePrefs::LockFolder(const fs::path& dataDir) {
  const fs::path lockFile = dataDir / "prefs.lock";
  lockFd_ = TakeLock(lockFile);
  if (lockFd_ < 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      throw PrefsLocked("another Entrena is already using the data folder " + Quote(dataDir));
    }
    // SQLite's own locks still keep the file whole; only the guard against a second app is
    // lost (and nothing needs guarding if the store turns out to be read-only).
    lockTrouble_ = "could not lock " + Quote(lockFile) + " (" + std::strerror(error) + ")";
  }
  // The store reached through links is guarded where it really is, so that a folder whose store
  // links to another folder's cannot write it beside that folder's own app.
  std::error_code ec;
  const fs::path real = fs::canonical(file_, ec);
  if (ec) return;  // no store yet: nothing else to guard
  const fs::path storeLock = real.parent_path() / "prefs.lock";
  if (lockFd_ >= 0 && SameFile(lockFd_, storeLock)) return;
  storeLockFd_ = TakeLock(storeLock);
  if (storeLockFd_ >= 0) return;
  const int error = errno;
  if (error == EWOULDBLOCK) {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    throw PrefsLocked("another Entrena is already using the store " + Quote(real) + ", which " +
                      Quote(file_) + " links to");
  }
  if (lockTrouble_.empty()) {
    lockTrouble_ = "could not lock " + Quote(storeLock) + ", beside the store " + Quote(real) +
                   " that " + Quote(file_) + " links to (" + std::strerror(error) + ")";
  }
}

void SqlitePrefs::SayLockTrouble() {
  if (lockTrouble_.empty()) return;
  log_.Error("SqlitePrefs::Open(): " + lockTrouble_ + "; going on without guarding the folder");
}

SqlitePrefs::Attached SqlitePrefs::AttachReadOnly() {
  std::string why;
  Attached attached = Attach(why, Access::ReadOnly);
  if (attached == Attached::Open) {
    state_ = State::ReadOnly;
    return attached;
  }
  // Without its index, SQLite reads a WAL store only as a file nobody changes, which is what
  // it is as long as no journal holds changes of its own.
  std::error_code ec;
  const fs::path wal = WithSuffix(file_, "-wal");
  const bool walHoldsChanges = Exists(wal) && !(fs::file_size(wal, ec) == 0 && !ec);
  if (!walHoldsChanges && !Exists(WithSuffix(file_, "-journal"))) {
    attached = Attach(why, Access::Immutable);
    if (attached == Attached::Open) state_ = State::ReadOnly;
  }
  return attached;
}

SqlitePrefs::Attached SqlitePrefs::Attach(std::string& why, Access access) {
  if (!LooksLikeDatabase(file_)) {
    why = "not an SQLite database";
    return Attached::FileFault;
  }
  const bool writing = access == Access::ReadWrite;
  const std::string name = access == Access::Immutable ? ImmutableUri(file_) : file_.string();
  const int flags =
      writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
              : SQLITE_OPEN_READONLY | (access == Access::Immutable ? SQLITE_OPEN_URI : 0);
  if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Detach();
    return Attached::DiskFault;
  }
  // SQLite quietly opens a file it may not write for reading only; that is no store to write.
  if (writing && sqlite3_db_readonly(db_, "main") == 1) {
    why = "the file cannot be written";
    Detach();
    return Attached::DiskFault;
  }
  // Until the file has proved to be a store, closing it must leave its -wal as it found it.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // The whole check, indexes included: a store holds a few dozen rows, so it costs nothing.
  bool ok = Query(db_, "PRAGMA integrity_check", why,
                  [](sqlite3_stmt* row) { return ColumnText(row, 0) == "ok"; });

  // A store holds the prefs table and, from this version on, the records' table beside it.
  bool hasPrefs = false, hasRecords = false;
  ok = ok && Query(db_, "SELECT type, name FROM sqlite_schema", why, [&](sqlite3_stmt* row) {
         if (ColumnText(row, 0) != "table") return false;
         bool* seen = nullptr;
         if (ColumnText(row, 1) == "prefs") seen = &hasPrefs;
         if (ColumnText(row, 1) == layout_.name) seen = &hasRecords;
         if (seen == nullptr || *seen) return false;
         *seen = true;
         return true;
       });
  // Records without their prefs are not a store this version made.
  if (ok && hasRecords && !hasPrefs) {
    ok = false;
    why = "a " + std::string(layout_.name) + " table without its prefs table";
  }
  if (ok && hasPrefs) {
    struct Column {
      std::string_view name, type;
      int notNull, primaryKey;
    };
    static constexpr Column kColumns[] = {{"key", "TEXT", 1, 1}, {"value", "", 1, 0}};
    int column = 0;
    ok = Query(db_, "PRAGMA table_xinfo(prefs)", why,
               [&](sqlite3_stmt* row) {
                 if (column >= 2) return false;
                 const Column& want = kColumns[column++];
                 return ColumnText(row, 1) == want.name && ColumnText(row, 2) == want.type &&
                        sqlite3_column_int(row, 3) == want.notNull &&
                        sqlite3_column_type(row, 4) == SQLITE_NULL &&
                        sqlite3_column_int(row, 5) == want.primaryKey &&
                        sqlite3_column_int(row, 6) == 0;
               }) &&
         column == 2;
    if (!ok && why.empty()) why = "unexpected columns";
  }

  Map loaded;
  ok = ok && (!hasPrefs || Query(db_, "SELECT key, value FROM prefs", why, [&](sqlite3_stmt* row) {
         if (sqlite3_column_type(row, 0) != SQLITE_TEXT) return false;
         std::string key(ColumnText(row, 0));
         switch (sqlite3_column_type(row, 1)) {
           case SQLITE_INTEGER: {
             sqlite3_int64 number = sqlite3_column_int64(row, 1);
             if (number < INT_MIN || number > INT_MAX) return false;
             loaded.emplace(std::move(key), static_cast<int>(number));
             return true;
           }
           case SQLITE_TEXT:
             loaded.emplace(std::move(key), std::string(ColumnText(row, 1)));
             return true;
           default:
             return false;
         }
       }));

  std::vector<StoredRecord> records;
  ok = ok && (!hasRecords || (records_table::CheckColumns(db_, layout_, why) &&
                              records_table::Load(db_, layout_, records, why)));

  if (ok && !writing) {
    // Read-only: what the store holds is all there is to have; nothing is ever written.
    values_ = std::move(loaded);
    Reindex();
    dirty_.clear();
    records_.Load(std::move(records));
    return Attached::Open;
  }
  ok = ok && Prepare(why, hasPrefs, hasRecords);
  if (!ok) {
    // Only a file that proved unreadable as a store is moved aside, not one the disk failed.
    switch (sqlite3_errcode(db_)) {
      case SQLITE_IOERR:
      case SQLITE_FULL:
      case SQLITE_CANTOPEN:
      case SQLITE_READONLY:
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
      case SQLITE_NOMEM:
      case SQLITE_PERM:
        Detach();
        return Attached::DiskFault;
      default:
        Detach();
        return Attached::FileFault;
    }
  }
  values_ = std::move(loaded);
  Reindex();
  dirty_.clear();
  records_.Load(std::move(records));
  return Attached::Open;
}

bool SqlitePrefs::Prepare(std::string& why, bool hasPrefs, bool hasRecords) {
  std::string journal;
  bool ok = Query(db_, "PRAGMA journal_mode=WAL", why, [&](sqlite3_stmt* row) {
    journal = ColumnText(row, 0);
    return true;
  });
  ok = ok && Query(db_, "PRAGMA synchronous=FULL", why, [](sqlite3_stmt*) { return true; });
  ok = ok && (hasPrefs || Query(db_, kCreatePrefs, why, [](sqlite3_stmt*) { return true; }));
  ok = ok && (hasRecords || records_table::Create(db_, layout_, why));

  auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
        SQLITE_OK) {
      return true;
    }
    why = sqlite3_errmsg(db_);
    return false;
  };
  ok = ok && prepare("BEGIN IMMEDIATE", &begin_) && prepare(kUpsert, &upsert_) &&
       prepare("COMMIT", &commit_) && prepare("ROLLBACK", &rollback_);
  if (!ok) return false;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  if (journal != "wal") {
    log_.Error("SqlitePrefs::Open(): could not switch " + Quote(file_) +
               " to a WAL journal; going on with its \"" + journal + "\" journal");
  }
  return true;
}

// --- SqlitePrefs: the first commit makes the store ---------------------------------------------

bool SqlitePrefs::WriteDirty(sqlite3* db, sqlite3_stmt* upsert, std::string& why) {
  bool ok = true;
  for (auto key = dirty_.begin(); ok && key != dirty_.end(); ++key) {
    const PrefValue& value = values_.find(*key)->second;
    const int* number = std::get_if<int>(&value);
    const std::string* text = std::get_if<std::string>(&value);
    int rc = sqlite3_bind_text64(upsert, 1, key->data(), key->size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) {
      rc = number ? sqlite3_bind_int(upsert, 2, *number)
                  : sqlite3_bind_text64(upsert, 2, text->data(), text->size(), SQLITE_STATIC,
                                        SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) {
      why = sqlite3_errstr(rc);
      ok = false;
    } else {
      ok = Run(db, upsert, why);
    }
    sqlite3_clear_bindings(upsert);
  }
  return ok && records_table::Write(db, layout_, records_, why);
}

bool SqlitePrefs::Build(const fs::path& building, std::string& why) {
  bool removed = false;
  for (std::string_view suffix : {"", "-journal", "-wal", "-shm"}) {
    // What an earlier first commit cut short left behind: never a store anyone relied on.
    if (!RemoveIfThere(WithSuffix(building, suffix), removed, why)) return false;
  }
  // Made empty first, so that it is the owner's alone from the start; SQLite gives its journals
  // the same mode.
  if (!store_files::MakePrivateFile(building, why)) return false;
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(building.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  auto exec = [&](const char* sql) {
    ok = ok && Query(db, sql, why, [](sqlite3_stmt*) { return true; });
  };
  // Nobody else sees this file until it is complete, and it is made durable as a whole before
  // it is given its name: nothing here needs a journal or waits for the disk.
  exec("PRAGMA journal_mode=OFF");
  exec("PRAGMA synchronous=OFF");
  exec("BEGIN");
  exec(kCreatePrefs);
  ok = ok && records_table::Create(db, layout_, why);
  sqlite3_stmt* upsert = nullptr;
  if (ok && sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr) != SQLITE_OK) ok = false;
  ok = ok && WriteDirty(db, upsert, why);
  sqlite3_finalize(upsert);
  exec("COMMIT");
  // The store's journal from its first open on, written into the file's header.
  exec("PRAGMA journal_mode=WAL");
  if (!ok && why.empty()) why = db ? sqlite3_errmsg(db) : "out of memory";
  if (sqlite3_close(db) != SQLITE_OK && ok) {
    why = "could not close " + Quote(building);
    ok = false;
  }
  return ok;
}

bool SqlitePrefs::Install(const fs::path& building, std::string& why) {
  if (!SyncPath(building, false, why)) return false;
  // Journals of a store that is gone would be read as this one's.
  bool removed = false;
  for (std::string_view sibling : kSiblings) {
    if (!RemoveIfThere(WithSuffix(file_, sibling), removed, why)) return false;
  }
  const fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  if (removed && !SyncPath(folder, true, why)) return false;
  if (!RenameNoReplace(building, file_)) {
    why = errno == EEXIST ? "something else is at " + Quote(file_) + " now"
                          : "could not rename " + Quote(building) + ": " + std::strerror(errno);
    return false;
  }
  return SyncPath(folder, true, why);
}

bool SqlitePrefs::Create() {
  const fs::path building = WithSuffix(file_, ".new");
  std::string why;
  if (!Build(building, why) || !Install(building, why)) {
    bool removed = false;
    std::string ignored;
    for (std::string_view suffix : {"", "-journal", "-wal", "-shm"}) {
      RemoveIfThere(WithSuffix(building, suffix), removed, ignored);
    }
    if (state_ != State::UnbornFailing) {
      log_.Error("SqlitePrefs::Commit(): could not create the store " + Quote(file_) + " (" + why +
                 "); keeping the changes in memory and trying again at the next commit");
      state_ = State::UnbornFailing;
    }
    return false;
  }
  // The commit is durable now, whatever happens next.
  state_ = State::Open;
  dirty_.clear();
  records_.MarkCommitted();
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      !Prepare(why, true, true)) {
    if (why.empty()) why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Detach();
    state_ = State::InMemory;
    log_.Error("SqlitePrefs::Commit(): created the store " + Quote(file_) +
               " but could not open it again (" + why + "); " + kInMemoryOnly + " from now on");
  }
  return true;
}

void SqlitePrefs::Detach() {
  for (sqlite3_stmt** statement : {&begin_, &upsert_, &commit_, &rollback_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqlitePrefs::Commit() {
  if (!HasDirty()) return true;
  if (state_ == State::Unborn || state_ == State::UnbornFailing) return Create();
  // The in-memory fallback and a read-only store: Open has already said nothing is saved.
  if (state_ == State::InMemory || state_ == State::ReadOnly) return false;

  std::string why;
  bool ok = Run(db_, begin_, why) && WriteDirty(db_, upsert_, why);
  ok = ok && Run(db_, commit_, why);
  if (ok) {
    dirty_.clear();
    records_.MarkCommitted();
    state_ = State::Open;
    return true;
  }
  // Some errors end the transaction on their own; roll back only one that is still open.
  if (!sqlite3_get_autocommit(db_)) {
    std::string ignored;
    Run(db_, rollback_, ignored);
  }
  if (state_ != State::Failing) {
    log_.Error("SqlitePrefs::Commit(): could not write to " + Quote(file_) + " (" + why +
               "); keeping the changes in memory and trying again at the next commit");
    state_ = State::Failing;
  }
  return false;
}

SqlitePrefs::~SqlitePrefs() {
  Commit();
  Detach();
  if (storeLockFd_ >= 0) ::close(storeLockFd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace engine
