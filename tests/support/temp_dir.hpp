#pragma once

// Temporary folders and whole-file reads and writes for tests.

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test_support {

namespace fs = std::filesystem;

// The whole file at `path`; "" when it cannot be read.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file at `path` with `bytes`.
inline void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A new empty folder, removed with everything in it when this goes.
class TempDir {
 public:
  enum class Place {
    Temp,  // the system's temporary folder
    Ram,   // /dev/shm when there is one (the store's many fsyncs then cost nothing)
  };

  // Makes PREFIX-XXXXXX in `place`; throws, saying why, when the system will not.
  explicit TempDir(std::string_view prefix = "entrena-test", Place place = Place::Temp)
      : TempDir(prefix, BaseOf(place)) {}
  // Makes PREFIX-XXXXXX in the folder `base`.
  TempDir(std::string_view prefix, const fs::path& base) {
    const std::string wanted = (base / (std::string(prefix) + "-XXXXXX")).string();
    std::string pattern = wanted;
    if (!mkdtemp(pattern.data())) {
      throw std::runtime_error("cannot make a temporary folder " + wanted + ": " +
                               std::strerror(errno));
    }
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  const fs::path& Path() const { return path_; }
  // The path of `name` inside the folder, as text.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Writes `bytes` to `name` inside the folder, making the folders on the way.
  void Put(const std::string& name, std::string_view bytes) const {
    fs::create_directories((path_ / name).parent_path());
    WriteFile(path_ / name, bytes);
  }
  // The contents of `name` inside the folder, or "(missing)".
  std::string Get(const std::string& name) const {
    std::error_code ec;
    if (!fs::exists(path_ / name, ec)) return "(missing)";
    return ReadFile(path_ / name);
  }

 private:
  static fs::path BaseOf(Place place) {
    std::error_code ec;
    const char* tmpdir = getenv("TMPDIR");
    if (place == Place::Ram && fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return tmpdir && tmpdir[0] != '\0' ? tmpdir : "/tmp";
  }

  fs::path path_;
};

}  // namespace test_support
