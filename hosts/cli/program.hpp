#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// The streams a run of the program talks through.
struct Terminal {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;  // `out` is a terminal: play may redraw lines in place
};

// The whole entrena program for the arguments after its name; returns the exit code. Every
// path out of it has destroyed the session (so the store is committed and released) and
// removed a --fresh data folder.
int RunProgram(const std::vector<std::string>& args, Terminal terminal);

// Sets up the process for RunProgram: a full disk or a closed pipe gives errors instead of
// killing it, and an interrupt or a termination ends the session cleanly.
void PrepareProcess();

}  // namespace cli
