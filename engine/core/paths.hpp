#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The folders a front end hands to the app: where content and shipped pages come from and
// where the app may write.
struct Paths {
  std::filesystem::path content;  // the content folder in use
  std::string shipped;            // the shipped-assets folder, or a web address
  std::filesystem::path data;     // the writable data folder
};

// The parts of a "/"-joined path, empty parts included ("a//b" gives "a", "", "b").
std::vector<std::string_view> SplitPath(std::string_view path);

// True when `name` is a plain relative name that stays inside its folder: not empty, not
// absolute, no "..", no NUL and no backslash.
bool IsContainedName(std::string_view name);

}  // namespace engine
