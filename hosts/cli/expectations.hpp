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
  bool spanish = false;  // messages in Spanish (play)

  std::string Say(std::string english, std::string spanish_) const {
    return spanish ? std::move(spanish_) : std::move(english);
  }
  // "expected EXPECTED, got GOT" in the context's language.
  std::string Expected(const std::string& expected, const std::string& got) const {
    return spanish ? "se esperaba " + expected + ", pero hay " + got : Got(expected, got);
  }
};

// Runs `expect WHAT ...` (the words with "expect" first).
Outcome Expect(ExpectContext& context, const Words& words);

// One line per expectation, for the help text: "  expect scene NAME  what it checks".
std::string ExpectationHelp();

}  // namespace cli
