#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kContent = ENTRENA_FIXTURES "/cli";

// Runs the built program with `args` and an empty standard input; returns its exit code and
// what it wrote to standard error. A `tmpdir` becomes its TMPDIR.
int RunBinary(const std::vector<std::string>& args, std::string& err,
              const std::string& tmpdir = {}) {
  std::map<std::string, std::string> env;
  if (!tmpdir.empty()) env["TMPDIR"] = tmpdir;
  const test_support::ProgramResult run = test_support::RunProgram(ENTRENA_BINARY, args, "", env);
  err += run.err;
  return run.exitCode;
}

TEST(ProgramProcesses, ASecondProcessOnTheSameDataFolderIsRefused) {
  const test_support::TempDir folder("entrena-twice");
  const fs::path& data = folder.Path();

  // The first process reads its script from a pipe, so it stays in its session until the pipe
  // closes; its first screen on standard output says the store is open.
  int toFirst[2], fromFirst[2];
  ASSERT_EQ(pipe(toFirst), 0);
  ASSERT_EQ(pipe(fromFirst), 0);
  const pid_t first = fork();
  if (first == 0) {
    dup2(toFirst[0], STDIN_FILENO);
    dup2(fromFirst[1], STDOUT_FILENO);
    for (int fd : {toFirst[0], toFirst[1], fromFirst[0], fromFirst[1]}) close(fd);
    execl(ENTRENA_BINARY, ENTRENA_BINARY, "--data", data.c_str(), "--content", kContent.c_str(),
          "run", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toFirst[0]);
  close(fromFirst[1]);
  ASSERT_EQ(write(toFirst[1], "show\n", 5), 5);
  std::string shown;
  char c;
  while (shown.find("| == Menu ==\n") == std::string::npos && read(fromFirst[0], &c, 1) == 1) {
    shown += c;
  }
  ASSERT_EQ(shown, "| == Menu ==\n");

  std::string err;
  EXPECT_EQ(RunBinary({"--data", data.string(), "--content", kContent, "run", "-"}, err), 3);
  EXPECT_EQ(
      err, "entrena: another Entrena is already using the data folder \"" + data.string() + "\"\n");

  close(toFirst[1]);
  close(fromFirst[0]);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Once the first has gone, the folder is free again.
  err.clear();
  EXPECT_EQ(RunBinary({"--data", data.string(), "--content", kContent, "run", "-"}, err), 0);
  EXPECT_EQ(err, "");
}

TEST(ProgramProcesses, FreshRunsLeaveNoFolderBehind) {
  const test_support::TempDir folder("entrena-tmp");
  const fs::path& tmp = folder.Path();
  std::string err;
  EXPECT_EQ(RunBinary({"--fresh", "--content", kContent, "run", "-"}, err, tmp.string()), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(fs::is_empty(tmp));
  // A failing run cleans up as well.
  EXPECT_EQ(RunBinary({"--fresh", "--content", kContent, "run", "/nonexistent"}, err, tmp.string()),
            2);
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(ProgramProcesses, AGarbageStoreIsKeptAsideAndTheAppStartsOnAnEmptyOne) {
  const test_support::TempDir folder("entrena-garbage");
  const fs::path& data = folder.Path();
  const std::string garbage = "this is not a database\n\x01\x02";
  std::ofstream(data / "prefs.sqlite3", std::ios::binary) << garbage;
  std::ofstream(data / "first.script") << "expect log-starts \"error: SqlitePrefs::Open(): \"\n"
                                          "expect pref missing Usuario\n"
                                          "pref string Usuario \"Ana\"\n"
                                          "frames 1\n";
  std::ofstream(data / "second.script") << "expect pref string Usuario \"Ana\"\n";
  std::string err;
  EXPECT_EQ(RunBinary({"--data", data.string(), "--content", kContent, "run",
                       (data / "first.script").string()},
                      err),
            0)
      << err;
  EXPECT_EQ(RunBinary({"--data", data.string(), "--content", kContent, "run",
                       (data / "second.script").string()},
                      err),
            0)
      << err;
  std::ifstream kept(data / "prefs.sqlite3.broken-1", std::ios::binary);
  std::stringstream bytes;
  bytes << kept.rdbuf();
  EXPECT_EQ(bytes.str(), garbage);
}

}  // namespace
