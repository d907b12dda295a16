/*
 * Counts instructions across two processes. The child brackets its work with BeginCount and
 * EndCount, and each EndCount makes callgrind write a dump that carries the label. The parent
 * starts that child through RunUnderCallgrind, waits for it, and gathers the dumps into a map by
 * label.
 */
#include "bench/callgrind.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <fstream>
#include <system_error>

namespace bench {

namespace fs = std::filesystem;

bool UnderValgrind() { return RUNNING_ON_VALGRIND != 0; }

// Collection starts switched off, so the first toggle turns it on; sections must therefore be
// paired and never nested.
void BeginCount() { CALLGRIND_TOGGLE_COLLECT; }

void EndCount(const std::string& label) {
  // Switched off before the dump, so that writing it is not counted.
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT(label.c_str());
}

CountRun RunUnderCallgrind(const std::vector<std::string>& args, const fs::path& scratch) {
  CountRun run;
  std::error_code ec;
  // The process id keeps parents that share a scratch folder apart.
  const fs::path dir = scratch / ("entrena-callgrind-" + std::to_string(getpid()));
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  std::vector<std::string> all{"valgrind", "--tool=callgrind", "--collect-atstart=no",
                               "--log-file=" + (dir / "log").string(),
                               "--callgrind-out-file=" + (dir / "out").string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `all`, which must stay unchanged until the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, argv.data(), environ) != 0) {
    run.error = "valgrind cannot be started (is it installed?)";
    fs::remove_all(dir, ec);
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // Reading goes on, so sections dumped before the failure are still returned beside the error.
    run.error = "the program under callgrind failed (see valgrind's log)";
  }
  // One file a section: "desc: Trigger: Client Request: LABEL" and "summary: N".
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::ifstream in(entry.path());
    std::string label;
    double count = -1;
    for (std::string line; std::getline(in, line);) {
      static const std::string kTrigger = "desc: Trigger: Client Request: ";
      if (line.rfind(kTrigger, 0) == 0) label = line.substr(kTrigger.size());
      if (line.rfind("summary: ", 0) == 0) count = std::stod(line.substr(9));
    }
    // Files lacking either line are skipped, and a label used twice keeps one count.
    if (!label.empty() && count >= 0) run.counts[label] = count;
  }
  fs::remove_all(dir, ec);
  if (run.counts.empty() && run.error.empty()) run.error = "callgrind counted no section";
  return run;
}

}  // namespace bench
