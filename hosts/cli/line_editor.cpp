#include "hosts/cli/line_editor.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

LineEditor::LineEditor() {
  // The program's own handlers ask for the stop; readline is only told to give up the line.
  rl_catch_signals = 0;
  rl_catch_sigwinch = 1;
  rl_getc_function = GetKey;
  rl_readline_name = "entrena";
}

bool LineEditor::ReadLine(const std::string& prompt, std::string& line) {
  char* read = readline(prompt.c_str());
  if (!read) return false;
  line = read;
  std::free(read);
  if (StopRequested()) return false;
  if (!line.empty()) add_history(line.c_str());
  return true;
}

}  // namespace cli
