/*
 * Splits "/"-joined names into parts and checks those parts to tell whether a name stays inside
 * its folder.
 */
#include "engine/core/paths.hpp"

namespace engine {

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (true) {
    auto slash = path.find('/');
    // Without a slash substr takes the whole rest, so "a/" gives "a" and "", and IsContainedName
    // refuses it for the empty part.
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return parts;
}

bool IsContainedName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos) {
    return false;
  }
  for (auto part : SplitPath(name)) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

}  // namespace engine
