#include "engine/content/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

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
  LimitedDom(json& result, int limit) : json_sax_dom_parser(result, true), limit_(limit) {}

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
    if (++depth_ <= limit_) return true;
    tooDeep_ = true;
    return false;
  }
  int limit_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

bool ReadTextFile(const char* path, std::size_t most, std::string& text, std::string& error,
                  bool& missing) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Told apart as before: a file that exists but cannot be opened is not a missing one.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      missing = true;
      error = "cannot be read: no such file";
    } else if (std::filesystem::file_size(path, ec) > most || ec) {
      error = "cannot be read: larger than " + std::to_string(most) + " bytes";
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
  if (size > most) {
    error = "cannot be read: larger than " + std::to_string(most) + " bytes";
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

json ReadJson(const std::filesystem::path& path, std::string& error) {
  bool missing = false;
  return ReadJson(path.c_str(), error, missing);
}

json ReadJson(const char* path, std::string& error, bool& missing) {
  std::string text;
  if (!ReadTextFile(path, limits::kMaxFileBytes, text, error, missing))
    return json(json::value_t::discarded);
  ParsedJson parsed = ParseJson(text, JsonLimits{});
  error = std::move(parsed.error);
  return std::move(parsed.value);
}

ParsedJson ParseJson(std::string_view text, const JsonLimits& limits) {
  ParsedJson out;
  auto refuse = [&](JsonFault fault, std::string why) {
    out.value = json(json::value_t::discarded);
    out.fault = fault;
    out.error = std::move(why);
    return std::move(out);
  };
  const std::string tooDeep = "nested deeper than " + std::to_string(limits.depth) + " levels";
  if (text.size() > limits.bytes) {
    return refuse(JsonFault::kTooLarge, "larger than " + std::to_string(limits.bytes) + " bytes");
  }
  LimitedDom dom(out.value, limits.depth);
  try {
    if (json::sax_parse(text, &dom)) return out;
    if (dom.TooDeep()) return refuse(JsonFault::kTooDeep, tooDeep);
  } catch (const json::exception& e) {
    // Nesting past the limit anywhere in the text is the error, as if measured before parsing.
    if (NestingDepth(text, limits.depth) > limits.depth)
      return refuse(JsonFault::kTooDeep, tooDeep);
    // Parse errors and out-of-range numbers alike; the library's tag in brackets is dropped.
    std::string what = e.what();
    if (auto tag = what.find("] ");
        what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos) {
      what = what.substr(tag + 2);
    }
    return refuse(JsonFault::kMalformed, "malformed JSON: " + what);
  }
  return refuse(JsonFault::kMalformed, "malformed JSON");
}

std::string Describe(const json& value, std::size_t most) {
  // Written as dump(-1) writes it, from an explicit stack of the arrays and objects still open,
  // and no further than the message needs.
  const std::size_t enough = most + 1;
  std::string out;
  auto scalar = [&](const json& v) {
    if (v.is_string() && v.get_ref<const std::string&>().size() > enough) {
      // Only the part that can show; a character cut in two is replaced.
      out += json(v.get_ref<const std::string&>().substr(0, enough))
                 .dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
      out += v.dump(-1, ' ', false, json::error_handler_t::replace);
    }
  };
  struct Open {
    const json* container;
    json::const_iterator next;
  };
  std::vector<Open> open;
  auto enter = [&](const json& v) {
    if (v.is_array() || v.is_object()) {
      out += v.is_array() ? '[' : '{';
      open.push_back({&v, v.cbegin()});
    } else {
      scalar(v);
    }
  };
  enter(value);
  while (!open.empty() && out.size() < enough) {
    Open& top = open.back();
    const bool isArray = top.container->is_array();
    if (top.next == top.container->cend()) {
      out += isArray ? ']' : '}';
      open.pop_back();
      continue;
    }
    if (top.next != top.container->cbegin()) out += ',';
    const auto item = top.next++;
    if (!isArray) {
      out += json(item.key()).dump(-1, ' ', false, json::error_handler_t::replace);
      out += ':';
    }
    enter(*item);  // may add to `open`: `top` is not used after this
  }
  if (out.size() > most) out = out.substr(0, most >= 3 ? most - 3 : 0) + "...";
  return out;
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
