#pragma once

#include <string>

#include "hosts/cli/session.hpp"

namespace cli {

// Play's prompt on a terminal: line editing and a history of what was typed (GNU readline).
// A stop request (Ctrl-C, a termination) ends the read at once.
class LineEditor final : public LineReader {
 public:
  LineEditor();
  bool ReadLine(const std::string& prompt, std::string& line) override;
};

}  // namespace cli
