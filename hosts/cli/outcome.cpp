#include "hosts/cli/outcome.hpp"

#include "hosts/common/script_text.hpp"

namespace cli {

std::string Got(const std::string& expected, const std::string& got) {
  return "expected " + expected + ", got " + got;
}

std::string Word(const std::string& word) {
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
