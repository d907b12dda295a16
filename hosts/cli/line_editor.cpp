#include "hosts/cli/line_editor.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
// readline's header needs stdio's FILE first.
#include <readline/history.h>
#include <readline/readline.h>

namespace cli {

namespace {

// Reads one key; a read interrupted by a stop request (the program's signal handlers do not
// restart reads) ends the input.
int GetKey(FILE* stream) {
  while (true) {
    unsigned char key = 0;
    const ssize_t n = read(fileno(stream), &key, 1);
    if (n == 1) return key;
    if (n < 0 && errno == EINTR && !StopRequested()) continue;
    return EOF;
  }
}

// GNU readline, loaded when play first prompts on a terminal rather than at every start. Its
// variables and functions are looked up by name; the header gives their types only.
struct Readline {
  decltype(&::readline) read = nullptr;
  decltype(&::add_history) remember = nullptr;
};

const Readline& Library() {
  static const Readline library = [] {
    Readline r;
    const std::string name = "libreadline.so." + std::to_string(RL_VERSION_MAJOR);
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return r;
    auto* catchSignals =
        static_cast<decltype(&rl_catch_signals)>(dlsym(handle, "rl_catch_signals"));
    auto* catchResize =
        static_cast<decltype(&rl_catch_sigwinch)>(dlsym(handle, "rl_catch_sigwinch"));
    auto* getKey = static_cast<decltype(&rl_getc_function)>(dlsym(handle, "rl_getc_function"));
    auto* programName = static_cast<decltype(&rl_readline_name)>(dlsym(handle, "rl_readline_name"));
    auto* read = reinterpret_cast<decltype(&::readline)>(dlsym(handle, "readline"));
    auto* remember = reinterpret_cast<decltype(&::add_history)>(dlsym(handle, "add_history"));
    if (!catchSignals || !catchResize || !getKey || !programName || !read || !remember) return r;
    // The program's own handlers ask for the stop; readline is only told to give up the line.
    *catchSignals = 0;
    *catchResize = 1;
    *getKey = GetKey;
    *programName = "entrena";
    r.read = read;
    r.remember = remember;
    return r;
  }();
  return library;
}

}  // namespace

LineEditor::LineEditor() { Library(); }

bool LineEditor::ReadLine(const std::string& prompt, std::string& line) {
  const Readline& library = Library();
  if (!library.read) {
    // Without the library: the prompt, then the line as typed, without editing or history.
    std::cout << prompt << std::flush;
    line.clear();
    for (int key; (key = GetKey(stdin)) != EOF;) {
      if (key == '\n') return !StopRequested();
      line += static_cast<char>(key);
    }
    return false;
  }
  char* read = library.read(prompt.c_str());
  if (!read) return false;
  line = read;
  std::free(read);
  if (StopRequested()) return false;
  if (!line.empty()) library.remember(line.c_str());
  return true;
}

}  // namespace cli
