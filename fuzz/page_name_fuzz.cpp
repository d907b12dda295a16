// Fuzzes the handling of shipped-page names: a name that ContainedFileName accepts must name a
// file inside its folder, on disk and below a folder address, and the address built for it
// must, once decoded as a server decodes it, name that very file; a name joined to an address is
// also accepted only when its decoded form stays inside.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> name = engine::ContainedFileName(raw);
  if (!name) return 0;

  if (name->empty()) Fail(raw, "accepted as the folder itself");
  if (name->find('\0') != std::string::npos) Fail(raw, "accepted with a NUL byte");
  if (name->front() == '/') Fail(raw, "accepted although absolute");
  for (const auto& part : fs::path(*name)) {
    if (part == ".." || part == "." || part.empty())
      Fail(raw, "kept a \".\", \"..\" or empty part");
  }
  if (engine::ContainedFileName(*name) != name) Fail(raw, "is not its own contained name");
  for (std::string folder : {"/srv/entrena/shipped", "/srv/entrena/shipped/", "data"}) {
    const std::string joined = engine::JoinPath(folder, *name);
    while (folder.ends_with('/')) folder.pop_back();
    if (!Inside(folder, joined)) Fail(raw, "joined to a folder, it leaves the folder");
  }
  // A web folder: the page stays below the folder's address and, decoded, is the very name.
  for (const char* folder : {"https://example.com/shipped", "file:///srv/shipped/"}) {
    const std::optional<std::string> address = engine::AddressBelow(folder, *name);
    if (!address) Fail(raw, "no address below a web folder");
    const std::string prefix =
        std::string(folder).ends_with('/') ? folder : folder + std::string("/");
    if (!address->starts_with(prefix)) Fail(raw, "leaves the web folder");
    const std::string rest = address->substr(prefix.size());
    if (rest.find_first_of("?#") != std::string::npos) Fail(raw, "adds a query or fragment");
    if (engine::PercentDecode(rest) != *name) Fail(raw, "decodes to another name");
  }
  const std::string local = engine::FileAddress("/srv/d#x?y/" + *name);
  if (engine::LocalPathOf(local) != "/srv/d#x?y/" + *name)
    Fail(raw, "local address is not the file");
  return 0;
}
