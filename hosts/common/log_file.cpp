/*
 * Write() rotates, appends and counts bytes under one mutex, while Open() sets the descriptor and
 * starting size, both at construction and after a rotation.
 */
#include "hosts/common/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host {

LogFile::LogFile(std::filesystem::path file) : file_(std::move(file)) { Open(); }

LogFile::~LogFile() {
  if (fd_ >= 0) close(fd_);
}

void LogFile::Open() {
  fd_ = open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    throw std::runtime_error("cannot open the log file \"" + file_.string() +
                             "\": " + std::strerror(errno));
  }
  struct stat st {};
  size_ = fstat(fd_, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

void LogFile::Write(const std::string& line) {
  std::lock_guard lock(mutex_);
  // The 1 is the line break: at 2097150 bytes a one-character line still fits, a two-character
  // line rotates. An empty file never rotates, so a line over the limit is written whole.
  if (fd_ >= 0 && size_ > 0 && size_ + line.size() + 1 > kMaxBytes) {
    close(fd_);
    fd_ = -1;
    std::filesystem::path older = file_;
    older += ".1";
    std::error_code ec;
    std::filesystem::rename(file_, older, ec);
    try {
      Open();
    } catch (const std::runtime_error&) {
      return;  // lines are lost from here on, the session is not
    }
  }
  if (fd_ < 0) return;
  std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // One call may take only part of the text, so `done` tracks where the next resumes.
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  size_ += done;
}

}  // namespace host
