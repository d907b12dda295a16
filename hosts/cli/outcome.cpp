/*
 * Builds the text of outcomes: bounded messages, expected-versus-got phrases, and words and stored
 * values quoted the way a script writes them.
 */
#include "hosts/cli/outcome.hpp"

#include "hosts/common/script_text.hpp"

namespace cli {

std::string Bounded(std::string message) {
  // 1500 ASCII bytes keep the first 800 and the last 200, with "500 bytes left out" between, so
  // the result slightly exceeds kMost.
  constexpr std::size_t kMost = 1000, kEnd = 200;
  if (message.size() <= kMost) return message;
  auto continuation = [&](std::size_t i) {
    return (static_cast<unsigned char>(message[i]) & 0xC0) == 0x80;
  };
  // Cut between characters, not inside one.
  std::size_t head = kMost - kEnd;
  while (head > 0 && continuation(head)) --head;
  std::size_t tail = message.size() - kEnd;
  while (tail < message.size() && continuation(tail)) ++tail;
  return message.substr(0, head) + "... (" + std::to_string(tail - head) + " bytes left out) ..." +
         message.substr(tail);
}

std::string Got(const std::string& expected, const std::string& got) {
  return "expected " + expected + ", got " + got;
}

std::string Word(const std::string& word) {
  // An empty word would vanish unquoted, and a leading # would start a comment.
  const bool plain =
      !word.empty() && word[0] != '#' && word.find_first_of(" \t\"\\\n") == std::string::npos;
  return plain ? word : host::Quote(word);
}

std::string ShowPref(const engine::PrefValue* value) {
  if (!value) return "nothing";
  if (const int* n = std::get_if<int>(value)) return std::to_string(*n);
  return host::Quote(std::get<std::string>(*value));
}

}  // namespace cli
