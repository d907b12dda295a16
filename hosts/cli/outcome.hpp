#pragma once

#include <string>
#include <vector>

#include "engine/core/prefs.hpp"

namespace cli {

// What one script command came to.
struct Outcome {
  enum class Kind {
    Ok,
    Failed,  // an expectation did not hold (exit 1 in a script)
    Error,   // the command or the content is wrong (exit 2 in a script)
  };
  Kind kind = Kind::Ok;
  std::string message;
};

using Words = std::vector<std::string>;

// `message` kept to about a thousand bytes: its start and its end, with how much was left out
// between them (messages echo what a script wrote, which may be megabytes long).
std::string Bounded(std::string message);

inline Outcome Ok() { return {}; }
inline Outcome Fail(std::string message) {
  return {Outcome::Kind::Failed, Bounded(std::move(message))};
}
inline Outcome Error(std::string message) {
  return {Outcome::Kind::Error, Bounded(std::move(message))};
}

// "expected EXPECTED, got GOT".
std::string Got(const std::string& expected, const std::string& got);
// A word as a script would write it, quoted only when it has to be.
std::string Word(const std::string& word);
// A stored value as a script writes it: 3, "text", or nothing.
std::string ShowPref(const engine::PrefValue* value);

}  // namespace cli
