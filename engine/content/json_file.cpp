#include "engine/content/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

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

namespace {

// Builds the document as json::parse does, and stops once arrays and objects nest deeper than
// the limit, so that no walk over what it built can recurse too deep.
class LimitedDom : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit LimitedDom(json& result) : json_sax_dom_parser(result, true) {}

  bool start_object(std::size_t elements) {
    return Deeper() && json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    return Deeper() && json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  bool TooDeep() const { return tooDeep_; }

 private:
  bool Deeper() {
    if (++depth_ <= limits::kMaxNesting) return true;
    tooDeep_ = true;
    return false;
  }
  int depth_ = 0;
  bool tooDeep_ = false;
};

std::string NestingError() {
  return "nested deeper than " + std::to_string(limits::kMaxNesting) + " levels";
}

// The file's whole text, or false with `error` set (and `missing` when it is no regular file).
bool ReadText(const char* path, std::string& text, std::string& error, bool& missing) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Told apart as before: a file that exists but cannot be opened is not a missing one.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      missing = true;
      error = "cannot be read: no such file";
    } else if (std::filesystem::file_size(path, ec) > limits::kMaxFileBytes || ec) {
      error = "cannot be read: larger than " + std::to_string(limits::kMaxFileBytes) + " bytes";
    } else {
      error = "cannot be read";
    }
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    missing = true;
    error = "cannot be read: no such file";
    return false;
  }
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  if (size > limits::kMaxFileBytes) {
    error = "cannot be read: larger than " + std::to_string(limits::kMaxFileBytes) + " bytes";
    return false;
  }
  // In reads of the size just measured and one byte more: a short read is the end of the file,
  // and a file that has grown since is read to its end.
  text.resize(static_cast<std::size_t>(size) + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot be read";
      return false;
    }
    filled += static_cast<std::size_t>(n);
    if (n == 0 || filled < text.size()) break;
  }
  text.resize(filled);
  return true;
}

}  // namespace

json ReadJson(const std::filesystem::path& path, std::string& error) {
  bool missing = false;
  return ReadJson(path.c_str(), error, missing);
}

json ReadJson(const char* path, std::string& error, bool& missing) {
  std::string text;
  if (!ReadText(path, text, error, missing)) return json(json::value_t::discarded);
  json result;
  LimitedDom dom(result);
  try {
    if (json::sax_parse(text, &dom)) return result;
    if (dom.TooDeep()) {
      error = NestingError();
      return json(json::value_t::discarded);
    }
  } catch (const json::exception& e) {
    // Nesting past the limit anywhere in the file is the error, as if measured before parsing.
    if (NestingDepth(text, limits::kMaxNesting) > limits::kMaxNesting) {
      error = NestingError();
      return json(json::value_t::discarded);
    }
    // Parse errors and out-of-range numbers alike; the library's tag in brackets is dropped.
    std::string what = e.what();
    if (auto tag = what.find("] ");
        what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos) {
      what = what.substr(tag + 2);
    }
    error = "malformed JSON: " + what;
    return json(json::value_t::discarded);
  }
  error = "malformed JSON";
  return json(json::value_t::discarded);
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
