#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// Play's line editor is loaded when play first prompts on a terminal: a run to its first
// screen loads none of it (the loader names every library it loads, those opened later
// included). The fetcher's and the browser host's libraries are linked as any library is.
TEST(ProgramProcesses, ARunToItsFirstScreenLoadsNoLineEditingLibrary) {
  const test_support::TempDir folder("entrena-libraries");
  const test_support::ProgramResult run = test_support::RunProgram(
      ENTRENA_BINARY,
      {"--data", (folder.Path() / "data").string(), "--content", kContent, "run", "-"},
      "frames 2\nshow\n", {{"LD_DEBUG", "files"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_NE(run.out.find("| == "), std::string::npos) << run.out;
  ASSERT_NE(run.err.find("file=libc.so"), std::string::npos) << "the loader said nothing";
  EXPECT_EQ(run.err.find("file=libreadline"), std::string::npos);
}

TEST(ProgramProcesses, AProgressFileNestedFarTooDeepIsRefusedWithItsReason) {
  const test_support::TempDir folder("entrena-deep");
  const fs::path& data = folder.Path();
  const std::string head = R"({"formato": "entrena-progreso", "version": 1, )";
  const std::string deep = std::string(100000, '[');
  const std::string files[] = {deep, head + R"("nombre": )" + deep,
                               head + R"("historial": [{"fecha": )" + deep,
                               head + R"("desbloqueos": {"Abss": )" + deep};
  for (const std::string& text : files) {
    std::ofstream(data / "deep.json", std::ios::binary | std::ios::trunc) << text;
    std::string err;
    EXPECT_EQ(RunBinary({"--data", data.string(), "import", (data / "deep.json").string()}, err),
              1);
    EXPECT_NE(err.find("deep.json: arrays and objects nest deeper than 8 levels, more than a "
                       "progress file has; nothing was imported"),
              std::string::npos)
        << err;
  }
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

namespace {

// Starts the program with `args`, its standard input a pipe left open, and reads its standard
// output until `until` shows; returns the child's pid (the pipe's write end in `input`). With
// `output`, the read end of its standard output stays open there, else it is closed.
pid_t StartUntil(const std::vector<std::string>& args, const std::string& script,
                 const std::string& until, int& input, int* output = nullptr) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    std::vector<char*> argv{const_cast<char*>(ENTRENA_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ENTRENA_BINARY, argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  if (write(toChild[1], script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    return -1;
  }
  std::string shown;
  char c;
  while (shown.find(until) == std::string::npos && read(fromChild[0], &c, 1) == 1) shown += c;
  if (output) {
    *output = fromChild[0];
  } else {
    close(fromChild[0]);
  }
  input = toChild[1];
  return pid;
}

TEST(ProgramProcesses, ASignalEndsTheProgramAtAnyTimeWithTheStoreCommitted) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::string script;
    int signal;
    int exitCode;
  };
  const Case cases[] = {
      // In the middle of a long wait.
      {"run, waiting",
       {"run", "-"},
       "pref string Usuario Ana\nframes 1\nshow\nwait 100000\n",
       SIGTERM,
       128 + SIGTERM},
      // Blocked reading the next line of its script.
      {"run, reading",
       {"run", "-"},
       "pref string Usuario Ana\nframes 1\nshow\n",
       SIGINT,
       128 + SIGINT},
      // Play, at its prompt.
      {"play, at the prompt", {"play"}, "pref string Usuario Ana\n", SIGTERM, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    const test_support::TempDir data("entrena-signal");
    std::vector<std::string> args = c.command;
    for (const std::string& a :
         {std::string("--content"), kContent, std::string("--data"), data.Path().string()}) {
      args.push_back(a);
    }
    int input = -1;
    // Play shows its screen once at the start, then again after the command, right after its
    // prompt: that second screen says the command has run.
    const std::string shown = c.command[0] == "play" ? "> | == Menu ==\n" : "| == Menu ==\n";
    const pid_t pid = StartUntil(args, c.script, shown, input);
    ASSERT_GT(pid, 0) << c.name;
    kill(pid, c.signal);
    int status = 0;
    waitpid(pid, &status, 0);
    close(input);
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.name;
    const auto check = test_support::RunProgram(
        ENTRENA_BINARY, {"--content", kContent, "--data", data.Path().string(), "run", "-"},
        "expect pref string Usuario Ana\n");
    EXPECT_EQ(check.exitCode, 0) << c.name << ": " << check.err;
  }
}

// `serve` asked to open a browser hands the opener an address that opens the app once, never
// the launch's token (every local user can read an opener's command line); stopped by a
// signal, it ends with 128 + the signal.
TEST(ProgramProcesses, ServeOpensTheBrowserWithoutTheTokenAndEndsWithTheSignal) {
  const test_support::TempDir folder("entrena-serve");
  const fs::path bin = folder.Path() / "bin", said = folder.Path() / "opener-args";
  fs::create_directory(bin);
  test_support::WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + said.string() +
                                                ".part && mv " + said.string() + ".part " +
                                                said.string() + "\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  setenv("DISPLAY", ":0", 1);
  int input = -1;
  const pid_t pid = StartUntil({"serve", "--port", "0", "--open", "--content", kContent, "--data",
                                (folder.Path() / "data").string()},
                               "", "Ctrl-C para salir", input);
  setenv("PATH", path.c_str(), 1);
  if (display) {
    setenv("DISPLAY", kept.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  ASSERT_GT(pid, 0);
  // The opener runs beside the server; its arguments are there once it has run.
  std::string opened;
  for (int i = 0; i < 6000 && opened.empty(); ++i) {
    opened = test_support::ReadFile(said);
    if (opened.empty()) usleep(10000);
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(input);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_NE(opened.find("/?code="), std::string::npos) << opened;
  EXPECT_EQ(opened.find("token"), std::string::npos) << opened;
}

}  // namespace

namespace {

// Runs the program as StartUntil does; once `until` shows, sends `signal` (0: none), closes
// its input and waits for it to end. Returns its wait status.
int RunUntil(const std::vector<std::string>& args, const std::string& script,
             const std::string& until, int signal) {
  int input = -1, output = -1, status = -1;
  const pid_t pid = StartUntil(args, script, until, input, &output);
  if (pid <= 0) return status;
  if (signal != 0) kill(pid, signal);
  close(input);
  char c;
  while (read(output, &c, 1) == 1) {
  }
  close(output);
  waitpid(pid, &status, 0);
  return status;
}

// Whichever front end makes the data folder, it and the folders it needs are the person's
// alone, and so is every file in it, the log included.
TEST(ProgramProcesses, EveryFrontEndMakesItsDataFolderAndItsFilesPrivate) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::string until;
    int signal;
    std::vector<std::string> files;  // what the folder must hold afterwards
  };
  const Case cases[] = {
      {"run", {"run", "-"}, "", 0, {"prefs.sqlite3"}},
      {"play", {"play"}, "", 0, {"prefs.sqlite3", "entrena.log"}},
      {"serve", {"serve", "--port", "0"}, "Ctrl-C para salir", SIGINT, {"entrena.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempDir home("entrena-private");
    const fs::path data = home.Path() / "home" / "entrena";
    std::vector<std::string> args = {"--content", kContent, "--data", data.string()};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const int status = RunUntil(args, "pref string Usuario Ana\n", c.until, c.signal);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    for (const std::string& file : c.files) EXPECT_TRUE(fs::exists(data / file)) << file;
    for (const fs::path& folder : {home.Path() / "home", data}) {
      EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    }
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      const fs::perms expected = entry.is_directory()
                                     ? fs::perms::owner_all
                                     : fs::perms::owner_read | fs::perms::owner_write;
      EXPECT_EQ(fs::symlink_status(entry.path()).permissions(), expected) << entry.path();
    }
  }
}

}  // namespace
