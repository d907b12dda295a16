#pragma once

// The log of an interactive session (play, serve), kept in the data folder instead of on the
// screen.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace host {

// Appends lines to a file, keeping only the newest few megabytes: once the file passes
// kMaxBytes it becomes NAME.1 (replacing the older one) and a new file starts.
class LogFile {
 public:
  static constexpr std::uintmax_t kMaxBytes = 2u << 20;
  static constexpr const char* kName = "entrena.log";

  // Opens (or creates, mode 0600) `file` for appending; a link there is not followed. Throws
  // std::runtime_error naming the file when it cannot be opened.
  explicit LogFile(std::filesystem::path file);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::filesystem::path& Path() const { return file_; }
  // Writes `line` and a line break; a write that fails is dropped (the session goes on). Lines
  // may come from any thread.
  void Write(const std::string& line);

 private:
  void Open();
  std::filesystem::path file_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;
  std::mutex mutex_;
};

}  // namespace host
