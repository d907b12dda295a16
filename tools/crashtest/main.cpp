// entrena-crashtest: kills a process that writes the preference store every frame, again and
// again at random moments, and checks after each kill that every frame it acknowledged as
// committed is still in the store and that the file is whole.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/workout_record.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scenes.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tools/crashtest/crash_ledger.hpp"
#include "tools/crashtest/integrity.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: entrena-crashtest --kills N --data DIR [--seed S] [--max-delay-ms MS]\n"
    "  Runs a writer on the preference store in DIR, kills it with SIGKILL N times at random\n"
    "  moments (seeded by S, default 1; at most MS milliseconds after its first\n"
    "  acknowledgement, default 30) and checks the store after each kill. Ends with\n"
    "  \"kills N, acknowledged W, lost L, unopenable U\": W frames acknowledged as committed,\n"
    "  L acknowledged values not found, U reopenings that failed or found a damaged file.\n"
    "  Exit 0 when L and U are 0, 1 when not, 2 when the test itself could not run.\n";

// ---- the writer (the child) -------------------------------------------------------------------

// Writes the next frame of the ledger on every frame, continuing from what the store holds.
class LedgerWriter : public engine::Component {
 protected:
  void OnFrame() override {
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    crashtest::Ledger::Write(prefs, prefs.GetInt("frame") + 1);
  }
};

void WriteAll(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);  // the parent is gone: nobody is left to acknowledge to
    sent += static_cast<std::size_t>(n);
  }
}

int RunWriter(const fs::path& dir, int ackFd) {
  auto toStderr = [](const std::string& line) { std::cerr << line << "\n"; };
  engine::Log prefsLog;  // outlives the runtime: the store still writes to it when closing
  prefsLog.SetSink(toStderr);
  std::unique_ptr<engine::SqlitePrefs> prefs =
      engine::SqlitePrefs::Open(dir, prefsLog, app::kWorkoutHistory);

  engine::Registry registry;
  registry.Add<LedgerWriter>("LedgerWriter");
  auto scenes = std::make_shared<engine::CodeScenes>();
  scenes->Scene("Writer", [](engine::Runtime& rt) {
    rt.CreateObject("Writer").AddComponent<LedgerWriter>();
  });
  engine::Runtime rt(registry, std::move(prefs));
  rt.GetLog().SetSink(toStderr);
  rt.SetSceneSource(scenes);
  rt.LoadScene("Writer");
  rt.ApplyPendingLoads();
  while (true) {
    rt.Tick(1.0f / 60);
    // A frame whose commit failed stays dirty and is not acknowledged.
    if (!rt.GetPrefs().HasDirty()) {
      WriteAll(ackFd, "ack " + std::to_string(rt.GetPrefs().GetInt("frame")) + "\n");
    }
  }
}

// ---- the killer (the parent) ------------------------------------------------------------------

struct Options {
  int kills = -1;
  fs::path data;
  std::uint32_t seed = 1;
  int maxDelayMs = 30;
};

std::optional<int> ParseCount(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Reads "ack N" lines from the writer's pipe.
class AckReader {
 public:
  explicit AckReader(int fd) : fd_(fd) {}
  int Count() const { return count_; }
  int Last() const { return last_; }
  // Reads what arrives until `deadline`, or until the first acknowledgement when
  // `untilFirst`; false when the pipe closed.
  bool ReadUntil(Clock::time_point deadline, bool untilFirst) {
    while (!(untilFirst && count_ > 0)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() < 0) return true;
      pollfd p{fd_, POLLIN, 0};
      int ready = poll(&p, 1, static_cast<int>(left.count()) + 1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      if (!ReadSome()) return false;
    }
    return true;
  }
  // Reads everything left once the writer is dead.
  void Drain() {
    while (ReadSome()) {
    }
  }

 private:
  bool ReadSome() {
    char buffer[4096];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      std::string_view line(pending_.data(), end);
      if (line.starts_with("ack ")) {
        if (auto frame = ParseCount(line.substr(4))) {
          ++count_;
          last_ = *frame;
        }
      }
      pending_.erase(0, end + 1);
    }
    return true;
  }

  int fd_;
  std::string pending_;
  int count_ = 0;
  int last_ = -1;
};

// What reopening the store found.
struct Reopened {
  engine::Prefs::Map store;
  std::vector<std::string> problems;  // non-empty: the store could not be opened as it was
};

Reopened Reopen(const fs::path& dir) {
  Reopened result;
  engine::Log log;
  std::unique_ptr<engine::SqlitePrefs> prefs;
  try {
    prefs = engine::SqlitePrefs::Open(dir, log, app::kWorkoutHistory);
  } catch (const std::exception& e) {
    result.problems.push_back(std::string("could not open the store: ") + e.what());
    return result;
  }
  result.problems = log.Lines();
  result.store = prefs->All();

  // Checked while the store holds the file: what the app opened is what is judged.
  // A store is made by its first commit: before that there is no file to judge.
  const fs::path file = dir / "prefs.sqlite3";
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return result;
  const std::string verdict = crashtest::IntegrityCheck(file);
  if (verdict != "ok") result.problems.push_back("PRAGMA integrity_check: " + verdict);
  return result;
}

pid_t SpawnWriter(const fs::path& dir, int ackFd) {
  pid_t child = fork();
  if (child != 0) return child;
  std::string fd = std::to_string(ackFd);
  std::string dirText = dir.string();
  const char* argv[] = {"entrena-crashtest", "--writer", dirText.c_str(),
                        "--ack-fd",          fd.c_str(), nullptr};
  execv("/proc/self/exe", const_cast<char* const*>(argv));
  std::perror("entrena-crashtest: exec");
  _exit(127);
}

int RunKills(const Options& options) {
  std::error_code ec;
  fs::create_directories(options.data, ec);
  if (ec) {
    std::cerr << "entrena-crashtest: cannot create " << options.data << ": " << ec.message()
              << "\n";
    return 2;
  }
  // The writer continues from the store it finds, so the folder must hold its own store.
  Reopened start = Reopen(options.data);
  int acknowledged = crashtest::Ledger::FrameOf(start.store);
  if (!start.problems.empty() || !crashtest::Ledger::Check(start.store, 0).wholeFrame) {
    for (const auto& p : start.problems) std::cerr << "entrena-crashtest: " << p << "\n";
    std::cerr << "entrena-crashtest: " << options.data
              << " holds a store this test did not write; give it an empty folder\n";
    return 2;
  }

  std::mt19937 random(options.seed);
  std::uniform_int_distribution<int> delayUs(0, options.maxDelayMs * 1000);
  int acknowledgedFrames = 0, lost = 0, unopenable = 0, torn = 0;
  bool broken = false;
  int kills = 0;
  for (; kills < options.kills && !broken; ++kills) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      std::perror("entrena-crashtest: pipe");
      return 2;
    }
    // Only the writer's end crosses the exec.
    fcntl(fds[1], F_SETFD, 0);
    pid_t child = SpawnWriter(options.data, fds[1]);
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    AckReader acks(fds[0]);

    // One kill in eight lands anywhere from start-up on, the rest while frames are committing.
    const bool duringStartUp = random() % 8 == 0;
    const auto delay = std::chrono::microseconds(delayUs(random));
    bool open = true;
    if (!duringStartUp) {
      open = acks.ReadUntil(Clock::now() + std::chrono::seconds(30), true);
      if (open && acks.Count() == 0) {
        std::cerr << "entrena-crashtest: kill " << kills + 1
                  << ": the writer acknowledged nothing in 30 s\n";
        broken = true;
      }
    }
    // The kill comes after the delay whether or not the writer is still talking.
    if (open) acks.ReadUntil(Clock::now() + delay, false);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    acks.Drain();
    close(fds[0]);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
      std::cerr << "entrena-crashtest: kill " << kills + 1 << ": the writer ended on its own ("
                << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                      : "signal " + std::to_string(WTERMSIG(status)))
                << ")\n";
      broken = true;
    }
    acknowledgedFrames += acks.Count();
    if (acks.Last() > acknowledged) acknowledged = acks.Last();

    Reopened after = Reopen(options.data);
    const std::string where = "entrena-crashtest: kill " + std::to_string(kills + 1) + ": ";
    if (!after.problems.empty()) {
      ++unopenable;
      for (const auto& p : after.problems) std::cerr << where << p << "\n";
    }
    crashtest::Ledger::Verdict verdict = crashtest::Ledger::Check(after.store, acknowledged);
    lost += verdict.lostValues;
    if (!verdict.wholeFrame) ++torn;
    for (const auto& p : verdict.problems) std::cerr << where << p << "\n";
    // The next writer goes on from what the store holds.
    acknowledged = crashtest::Ledger::FrameOf(after.store);
  }
  if (torn > 0) std::cerr << "entrena-crashtest: " << torn << " kills left half a frame\n";
  std::cout << "kills " << kills << ", acknowledged " << acknowledgedFrames << ", lost " << lost
            << ", unopenable " << unopenable << std::endl;
  if (broken) return 2;
  return lost == 0 && unopenable == 0 && torn == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "--writer" && args[2] == "--ack-fd") {
    auto fd = ParseCount(args[3]);
    if (!fd) return 2;
    return RunWriter(fs::path(args[1]), *fd);
  }
  Options options;
  bool valid = true;
  for (std::size_t i = 0; valid && i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    std::optional<int> n;
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (args[i] == "--kills" && hasValue && (n = ParseCount(args[++i]))) {
      options.kills = *n;
    } else if (args[i] == "--data" && hasValue && !args[i + 1].empty()) {
      options.data = fs::path(args[++i]);
    } else if (args[i] == "--seed" && hasValue && (n = ParseCount(args[++i]))) {
      options.seed = static_cast<std::uint32_t>(*n);
    } else if (args[i] == "--max-delay-ms" && hasValue && (n = ParseCount(args[++i])) &&
               *n <= 60000) {
      options.maxDelayMs = *n;
    } else {
      valid = false;
    }
  }
  if (!valid || options.kills < 0 || options.data.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  return RunKills(options);
}
