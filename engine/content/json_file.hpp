#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/content/limits.hpp"

namespace engine {

using json = nlohmann::json;

// What one piece of outside input may ask for before it is refused.
struct JsonLimits {
  int depth = limits::kMaxNesting;            // arrays and objects inside each other
  std::size_t bytes = limits::kMaxFileBytes;  // the whole text
};

// Why a text was not read as JSON.
enum class JsonFault { kNone, kTooLarge, kTooDeep, kMalformed };

// NOLINTNEXTLINE(bugprone-exception-escape): its implicit moves only move a json and a string
struct ParsedJson {
  json value;  // discarded when `fault` is not kNone
  JsonFault fault = JsonFault::kNone;
  std::string error;  // why, in words ("nested deeper than 8 levels", "malformed JSON: ...")
};

// The one reader of outside JSON (content files, the page's inputs, progress files): the whole
// text parsed within `limits`, so nothing built from it nests deeper than `limits.depth` and
// no walk over it can recurse too deep. A text nested past the limit anywhere is refused for
// that, even when it is malformed too.
ParsedJson ParseJson(std::string_view text, const JsonLimits& limits);

// `value` as compact JSON cut to at most `most` characters ("..." ending a cut one), for
// messages; made without recursion, however deep the value.
std::string Describe(const json& value, std::size_t most = 40);

// The whole text of the regular file at `path`, of at most `most` bytes; false with `error`
// ("cannot be read: ...") and `missing` set when there is no regular file there.
bool ReadTextFile(const char* path, std::size_t most, std::string& text, std::string& error,
                  bool& missing);

// Reads and parses a content file within the limits of limits.hpp; on failure returns a
// discarded value and sets `error` to why.
json ReadJson(const std::filesystem::path& path, std::string& error);
// The same for a path given as text; `missing` is set when there is no regular file there.
json ReadJson(const char* path, std::string& error, bool& missing);

// The deepest nesting of arrays and objects in `text`, stopping early past `limit`. A file
// nested deeper than its limit anywhere is refused for that, even when it is malformed too.
int NestingDepth(std::string_view text, int limit);

// `s` in double quotes, for messages.
std::string Quote(std::string_view s);

// What kind of value `v` is, for messages: "a string", "an array", ...
std::string KindOf(const json& v);

// True when `v` is a finite number that a float holds (up to the largest finite float).
bool IsFloat(const json& v);

}  // namespace engine
