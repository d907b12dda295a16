#pragma once

#include <filesystem>
#include <string>

namespace engine {

// The folders a front end hands to the app: where content and shipped pages come from and
// where the app may write.
struct Paths {
  std::filesystem::path content;  // the content folder in use
  std::string shipped;            // the shipped-assets folder, or a web address
  std::filesystem::path data;     // the writable data folder
};

}  // namespace engine
