// Fuzzes the handling of shipped-page names: a name that IsContainedName accepts must, joined
// to the shipped-assets or the data folder, name a file inside that folder; and the checks
// that acceptance promises (no NUL, not absolute, no "..") must hold.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/paths.hpp"
#include "engine/web/web.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(std::string_view name, const char* what) {
  std::fprintf(stderr, "page name \"%.*s\": %s\n", static_cast<int>(name.size()), name.data(),
               what);
  std::abort();
}

// Whether `path` lies inside `folder` once "." and ".." are resolved by name.
bool Inside(const fs::path& folder, const std::string& path) {
  const fs::path relative = fs::path(path).lexically_normal().lexically_relative(folder);
  if (relative.empty() || relative.is_absolute()) return false;
  const std::string first = relative.begin()->string();
  return first != ".." && first != ".";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (!engine::IsContainedName(name)) return 0;

  if (name.find('\0') != std::string::npos) Fail(name, "accepted with a NUL byte");
  if (name.front() == '/') Fail(name, "accepted although absolute");
  for (const auto& part : fs::path(name)) {
    if (part == "..") Fail(name, "accepted with a \"..\" part");
  }
  for (std::string folder : {"/srv/entrena/shipped", "/srv/entrena/shipped/", "data"}) {
    const std::string joined = engine::JoinPath(folder, name);
    while (folder.ends_with('/')) folder.pop_back();
    if (!Inside(folder, joined)) {
      Fail(name, "joined to a folder, it leaves the folder");
    }
  }
  // A web folder: the page stays below the folder's address.
  const std::string web = engine::JoinPath("https://example.com/shipped", name);
  if (!web.starts_with("https://example.com/shipped/")) Fail(name, "leaves the web folder");
  return 0;
}
