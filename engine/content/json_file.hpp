#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

using json = nlohmann::json;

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
