// Fuzzes the script reader: every line is split into words (which must survive being quoted
// and read again) and the numbers in them are parsed; then the whole input runs as a script
// of the entrena program on a small content folder with a fresh store.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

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

// Checks the words of one line; false when the line asks for more frames than a fuzz run
// should spend.
bool CheckLine(std::string_view line) {
  const host::Tokens tokens = host::Tokenize(line);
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

  const auto& w = tokens.words;
  if (w.empty()) return true;
  if (w[0] == "dt") return false;  // a tiny step turns every wait into a long run
  if ((w[0] == "frames" || w[0] == "wait") && w.size() > 1) {
    auto n = host::ParseNumber(w[1]);
    if (n && (*n > kMostFrames / (w[0] == "wait" ? 60 : 1))) return false;
  }
  return true;
}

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
  bool runnable = true;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) runnable = CheckLine(line) && runnable;
  if (!runnable) return -1;

  const fs::path dataDir = folders.base / "data";
  std::error_code ec;
  fs::remove_all(dataDir, ec);
  fs::create_directories(dataDir);
  std::ostringstream out, err;
  {
    cli::Session session({ENTRENA_FIXTURES "/cli", "", dataDir}, out);
    std::istringstream in(script);
    const int code = session.RunScript(in, "fuzz.script", err);
    if (code != 0 && code != 1 && code != 2) Fail("exit code " + std::to_string(code));
    // A failing script says where, in the form every script error takes.
    if (code != 0 && !err.str().starts_with("fuzz.script:")) Fail("unplaced error: " + err.str());
  }
  return 0;
}
