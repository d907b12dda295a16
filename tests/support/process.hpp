#pragma once

// Child processes for tests: a body run in a forked child, or a program run with arguments,
// an input and extra environment, with what it printed.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace test_support {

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
  if (child < 0) throw std::runtime_error("fork failed");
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
  std::string out;    // standard output
  std::string err;    // standard error
  int exitCode = -1;  // -1 when it did not exit by itself (a signal)
  int status = 0;     // as waitpid reports it
};

// Runs `program` with `args`, `input` on its standard input and `env` added to its
// environment, and collects what it prints.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input = {},
                                const std::map<std::string, std::string>& env = {}) {
  TempDir files("entrena-run");
  const fs::path in = files.Path() / "in", out = files.Path() / "out", err = files.Path() / "err";
  WriteFile(in, input);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int inFd = open(in.c_str(), O_RDONLY), outFd = open(out.c_str(), O_WRONLY | O_CREAT, 0644),
        errFd = open(err.c_str(), O_WRONLY | O_CREAT, 0644);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {ReadFile(out), ReadFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1, status};
}

}  // namespace test_support
