#pragma once

// What the store does to files and folders outside SQLite: names checked, moved and removed,
// contents and names made durable, and the data folder and its files made the owner's alone.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::store_files {

namespace fs = std::filesystem;

// `path` in double quotes, for messages.
std::string Quote(const fs::path& path);
// `path` with `suffix` added to its last part.
fs::path WithSuffix(const fs::path& path, std::string_view suffix);
// Whether anything (a link to nowhere included) is at `path`.
bool Exists(const fs::path& path);
// Renames `from` to `to` unless `to` exists; false with errno set otherwise.
bool RenameNoReplace(const fs::path& from, const fs::path& to);
// Removes `path` if it is there (setting `removed`); false with `why` when it is there and stays.
bool RemoveIfThere(const fs::path& path, bool& removed, std::string& why);
// Makes what `path` holds durable; for a folder, the names in it. False with `why` otherwise.
bool SyncPath(const fs::path& path, bool folder, std::string& why);

// The data folder holds the person's name and progress: every folder the store or a front end
// makes in it is 0700 and every file 0600.
constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;
// Makes `folder` and the folders above it that are missing, each with mode 0700 (a folder that
// is there is left as it is). False with `why` naming the folder when the system will not.
bool MakePrivateFolder(const fs::path& folder, std::string& why);
// Makes the new, empty file `path` with mode 0600 (never through a link); false with `why`
// when it is there already or cannot be made.
bool MakePrivateFile(const fs::path& path, std::string& why);

// For tests that simulate a power cut: told of what the functions above do to names and to
// the disk, so that a simulated disk can lose what was never made durable.
class FileEvents {
 public:
  virtual ~FileEvents() = default;
  virtual void Made(const fs::path& file) = 0;                         // once made
  virtual void Renamed(const fs::path& from, const fs::path& to) = 0;  // once renamed
  virtual void Removing(const fs::path& path) = 0;                     // before the removal
  virtual void Synced(const fs::path& path, bool folder) = 0;          // once synced
};
// Sends the events to `events` from now on; nullptr sends them nowhere.
void SetFileEvents(FileEvents* events);

}  // namespace engine::store_files
