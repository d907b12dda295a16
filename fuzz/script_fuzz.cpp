// Fuzzes the script reader: every line is split into words (which must survive being quoted
// and read again) and the numbers in them are parsed; then the whole input runs as a script
// of the entrena program with a fresh store, on a small content folder or (after a first line
// "# shipped") on the shipped content, with any frame step but a bounded count of frames.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/cli/session.hpp"
#include "hosts/common/script_text.hpp"

namespace {

namespace fs = std::filesystem;

// A RAM disk when there is one: the store syncs every commit.
fs::path TempBase() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Longer runs say nothing new about the reader and would only slow the fuzzer down.
constexpr double kMostFrames = 200;

// Checks the words of one line.
void CheckLine(const host::Tokens& tokens) {
  if (!tokens.error.empty() && !tokens.words.empty()) Fail("words despite an error");
  std::string requoted;
  for (const std::string& word : tokens.words) {
    const host::Tokens again = host::Tokenize(host::Quote(word));
    if (again.words.size() != 1 || again.words[0] != word) {
      Fail("a word does not survive quoting: " + host::Quote(word));
    }
    requoted += host::Quote(word) + " ";
    // Within the range the program lets through: `wait` refuses more than 1e8 frames.
    if (auto n = host::ParseNumber(word); n && *n * 60 <= 1e8) {
      (void)host::WaitFrames(*n, 1.0 / 60);
      (void)host::FormatNumber(*n);
    }
    (void)host::ParseInt(word);
    (void)host::ParseBool(word);
  }
  if (host::Tokenize(requoted).words != tokens.words) Fail("a quoted line reads differently");
}

// The frames a script asks for, following its `dt` lines as the program does: `frames N` runs
// N, `wait S` as many as S needs at the step in force. Any step is allowed (a huge one reaches
// running times far past what a person sees); only the count of frames is bounded.
class FrameBudget {
 public:
  // False once the script has asked for more frames than a fuzz run should spend.
  bool Take(const std::vector<std::string>& w) {
    if (w.size() < 2) return true;
    const auto n = host::ParseNumber(w[1]);
    if (!n) return true;  // the program refuses the line
    if (w[0] == "dt" && *n > 0) dt_ = *n;
    if (w[0] == "frames" && *n > 0) frames_ += *n;
    if (w[0] == "wait" && *n > 0) {
      if (*n / dt_ > kMostFrames) return false;
      frames_ += double(host::WaitFrames(*n, dt_));
    }
    return frames_ <= kMostFrames;
  }

 private:
  double dt_ = 1.0 / 60;
  double frames_ = 0;
};

struct Folders {
  fs::path base;
  Folders() {
    std::string name = (TempBase() / "entrena-fuzz-script-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    base = name;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folders folders;
  const std::string script(reinterpret_cast<const char*>(data), size);
  FrameBudget budget;
  bool runnable = true;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    const host::Tokens tokens = host::Tokenize(line);
    CheckLine(tokens);
    runnable = budget.Take(tokens.words) && runnable;
  }
  if (!runnable) return -1;
  // A first line "# shipped" runs the script on the shipped content: its buttons and their
  // bindings, the app's components behind them.
  const bool shipped = script.starts_with("# shipped\n");
  const fs::path dataDir = folders.base / "data";
  std::error_code ec;
  fs::remove_all(dataDir, ec);
  fs::create_directories(dataDir);
  std::ostringstream out, err;
  {
    cli::Session session({shipped ? ENTRENA_SOURCE_CONTENT : ENTRENA_FIXTURES "/cli", "", dataDir},
                         out);
    std::istringstream in(script);
    const int code = session.RunScript(in, "fuzz.script", err);
    if (code != 0 && code != 1 && code != 2) Fail("exit code " + std::to_string(code));
    // A failing script says where, in the form every script error takes.
    if (code != 0 && !err.str().starts_with("fuzz.script:")) Fail("unplaced error: " + err.str());
  }
  return 0;
}
