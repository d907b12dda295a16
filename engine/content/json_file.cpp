#include "engine/content/json_file.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/content/limits.hpp"

namespace engine {

int NestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

json ReadJson(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "cannot be read: no such file";
    return json(json::value_t::discarded);
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > limits::kMaxFileBytes) {
    error = "cannot be read: larger than " + std::to_string(limits::kMaxFileBytes) + " bytes";
    return json(json::value_t::discarded);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return json(json::value_t::discarded);
  }
  // In one read of the size just measured; a file that has grown since is read to its end.
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot be read";
    return json(json::value_t::discarded);
  }
  if (NestingDepth(text, limits::kMaxNesting) > limits::kMaxNesting) {
    error = "nested deeper than " + std::to_string(limits::kMaxNesting) + " levels";
    return json(json::value_t::discarded);
  }
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    // Parse errors and out-of-range numbers alike; the library's tag in brackets is dropped.
    std::string what = e.what();
    if (auto tag = what.find("] ");
        what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos) {
      what = what.substr(tag + 2);
    }
    error = "malformed JSON: " + what;
    return json(json::value_t::discarded);
  }
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string KindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_float:
      return "a number with a fraction";
    default:
      return "a number";
  }
}

bool IsFloat(const json& v) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && std::fabs(d) <= limits::kMaxFloat;
}

}  // namespace engine
