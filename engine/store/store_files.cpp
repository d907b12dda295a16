/*
 * Wraps the system's file calls so that failure comes back as false, with errno or a message in
 * `why`. New files, renames and syncs are reported to one shared observer after they succeed, a
 * removal before it is tried. Nothing here syncs on its own: a new or changed name is durable once
 * the caller has also run SyncPath on its folder.
 */
#include "engine/store/store_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace engine::store_files {

namespace {
// Not owned: the observer must stay alive until another one or nullptr is set.
FileEvents* gEvents = nullptr;
}  // namespace

void SetFileEvents(FileEvents* events) { gEvents = events; }

std::string Quote(const fs::path& path) { return "\"" + path.string() + "\""; }

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  // Appends without a separator, unlike /=: "a/db" with "-wal" gives "a/db-wal".
  result += std::string(suffix);
  return result;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  // An unreadable status has type none, not not_found, so a path that cannot be examined counts as
  // there.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

namespace {

bool Rename(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse for us; we hold the folder, so checking first is enough.
  if (Exists(to)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (!Rename(from, to)) return false;
  if (gEvents) gEvents->Renamed(from, to);
  return true;
}

bool RemoveIfThere(const fs::path& path, bool& removed, std::string& why) {
  if (gEvents && Exists(path)) gEvents->Removing(path);
  if (::unlink(path.c_str()) == 0) {
    removed = true;
    return true;
  }
  // `removed` is left untouched here, so the caller has to initialise it.
  if (errno == ENOENT) return true;
  why = "could not remove " + Quote(path) + ": " + std::strerror(errno);
  return false;
}

bool SyncPath(const fs::path& path, bool folder, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  const bool ok = fd >= 0 && (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0;
  if (!ok) why = "could not write " + Quote(path) + " to the disk: " + std::strerror(errno);
  // Closed after `why` is built, because close may change errno.
  if (fd >= 0) ::close(fd);
  if (ok && gEvents) gEvents->Synced(path, folder);
  return ok;
}

bool MakePrivateFolder(const fs::path& folder, std::string& why) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  // The missing folders from the outermost in.
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty() && !fs::exists(at, ec); at = at.parent_path()) {
    missing.push_back(at);
    // The root is its own parent and would loop forever; a relative path ends at an empty one
    // instead.
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another process may have made the folder meanwhile, and because
    // "a/b/" lists both "a/b" and "a/b/".
    if (::mkdir(it->c_str(), kFolderMode) != 0 && errno != EEXIST) {
      why = "could not create the data folder " + Quote(*it) + " (" + std::strerror(errno) + ")";
      return false;
    }
  }
  if (!fs::is_directory(folder, ec)) {
    why = "could not create the data folder " + Quote(folder) + " (something else is there)";
    return false;
  }
  return true;
}

bool MakePrivateFile(const fs::path& path, std::string& why) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    why = "could not create " + Quote(path) + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (gEvents) gEvents->Made(path);
  return true;
}

}  // namespace engine::store_files
