#pragma once

#include <cstddef>
#include <string>

#include "engine/core/runtime.hpp"
#include "hosts/cli/outcome.hpp"

namespace cli {

// What expectations read: the runtime, and the log line after the one the last `expect log`
// matched.
struct ExpectContext {
  engine::Runtime& runtime;
  std::size_t& logCursor;
};

// Runs `expect WHAT ...` (the words with "expect" first).
Outcome Expect(ExpectContext& context, const Words& words);

// One line per expectation, for the help text: "  expect scene NAME  what it checks".
std::string ExpectationHelp();

}  // namespace cli
