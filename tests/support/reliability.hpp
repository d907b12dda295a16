#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/crashtest/integrity.hpp"

namespace reliability {

namespace fs = std::filesystem;

// A fresh folder removed with everything in it afterwards; on a RAM disk when there is one,
// so that the store's many fsyncs cost nothing.
class TempDir {
 public:
  TempDir() {
    std::error_code ec;
    fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string name = (base / "entrena-reliability-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Writes all of `text` to `fd`, or ends the (child) process.
inline void Send(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n <= 0) _exit(4);
    sent += static_cast<size_t>(n);
  }
}

struct ChildResult {
  std::string sent;  // what the child wrote to its pipe
  int status = 0;    // as waitpid reports it
};

// Runs `body` in a forked child, for what can only be imposed on a whole process (a file-size
// limit); the child ends with _exit(0) after `body` unless `body` ends it first.
inline ChildResult InChild(const std::function<void(int out)>& body) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    try {
      body(fds[1]);
    } catch (const std::exception& e) {
      Send(fds[1], std::string("exception: ") + e.what());
    }
    _exit(0);
  }
  close(fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.sent.append(buffer, size_t(n));
  close(fds[0]);
  waitpid(child, &result.status, 0);
  return result;
}

struct ProgramResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int exitCode = -1;
};

// Runs a program with `args` and collects what it prints.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input = {}) {
  TempDir files;
  const fs::path in = files.path() / "in", out = files.path() / "out", err = files.path() / "err";
  WriteFile(in, input);
  pid_t child = fork();
  if (child == 0) {
    int inFd = open(in.c_str(), O_RDONLY), outFd = open(out.c_str(), O_WRONLY | O_CREAT, 0644),
        errFd = open(err.c_str(), O_WRONLY | O_CREAT, 0644);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ProgramResult result{ReadFile(out), ReadFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  return result;
}

// "ok", or what SQLite's integrity check found in the database at `file`.
using crashtest::IntegrityCheck;

}  // namespace reliability
