#include "engine/content/assets.hpp"

#include <cstdint>
#include <fstream>
#include <string_view>

namespace engine {

float WavLength(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char header[12];
  if (!in.read(header, 12) || std::string_view(header, 4) != "RIFF" ||
      std::string_view(header + 8, 4) != "WAVE") {
    return 0;
  }
  auto u32 = [](const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  };
  std::uint32_t byteRate = 0;
  for (int chunks = 0; chunks < 64; ++chunks) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) return 0;
    const std::uint32_t size = u32(chunk + 4);
    const std::string_view id(reinterpret_cast<const char*>(chunk), 4);
    if (id == "fmt " && size >= 16) {
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return 0;
      byteRate = u32(fmt + 8);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return 0;
}

}  // namespace engine
