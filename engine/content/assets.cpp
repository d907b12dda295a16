#include "engine/content/assets.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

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

namespace {

// Reads the EBML elements of a WebM file, one at a time, within the bytes it was given.
class EbmlReader {
 public:
  explicit EbmlReader(std::ifstream& in) : in_(in) {}

  struct Element {
    std::uint64_t id = 0;
    std::optional<std::uint64_t> size;  // none: "unknown", runs to the end of its parent
    std::streamoff start = 0;           // where the payload begins
  };

  // The element at the current position, or nothing at the end or on a malformed header.
  std::optional<Element> Next() {
    Element e;
    const auto id = VarInt(true);
    if (!id) return std::nullopt;
    e.id = *id;
    int length = 0;
    const auto size = VarInt(false, &length);
    if (!size) return std::nullopt;
    // All ones in the value bits means the size is unknown.
    if (*size != (std::uint64_t{1} << (7 * length)) - 1) e.size = *size;
    e.start = in_.tellg();
    return e;
  }
  void Skip(const Element& e) { in_.seekg(e.start + static_cast<std::streamoff>(*e.size)); }
  // The payload as a big-endian unsigned number (at most 8 bytes).
  std::optional<std::uint64_t> Unsigned(const Element& e) {
    if (!e.size || *e.size > 8) return std::nullopt;
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < *e.size; ++i) {
      const int c = in_.get();
      if (c < 0) return std::nullopt;
      value = value << 8 | static_cast<std::uint64_t>(c);
    }
    return value;
  }
  // The payload as a 4- or 8-byte big-endian IEEE float.
  std::optional<double> Float(const Element& e) {
    if (!e.size || (*e.size != 4 && *e.size != 8)) return std::nullopt;
    const auto bits = Unsigned(e);
    if (!bits) return std::nullopt;
    if (*e.size == 4) return std::bit_cast<float>(static_cast<std::uint32_t>(*bits));
    return std::bit_cast<double>(*bits);
  }
  std::streamoff Position() { return in_.tellg(); }

 private:
  // An EBML variable-length integer; `keepMarker` for element ids, which keep their length bit.
  std::optional<std::uint64_t> VarInt(bool keepMarker, int* lengthOut = nullptr) {
    const int first = in_.get();
    if (first <= 0) return std::nullopt;  // the end, or a zero byte no length can start with
    int length = 1;
    while (!(first & (0x80 >> (length - 1)))) ++length;
    if (keepMarker && length > 4) return std::nullopt;
    std::uint64_t value = keepMarker ? static_cast<std::uint64_t>(first)
                                     : static_cast<std::uint64_t>(first) & (0xFFu >> length);
    for (int i = 1; i < length; ++i) {
      const int c = in_.get();
      if (c < 0) return std::nullopt;
      value = value << 8 | static_cast<std::uint64_t>(c);
    }
    if (lengthOut) *lengthOut = length;
    return value;
  }

  std::ifstream& in_;
};

constexpr std::uint64_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint64_t kSegment = 0x18538067;
constexpr std::uint64_t kInfo = 0x1549A966;
constexpr std::uint64_t kTimecodeScale = 0x2AD7B1;
constexpr std::uint64_t kDuration = 0x4489;

}  // namespace

float WebmLength(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  EbmlReader reader(in);
  const auto header = reader.Next();
  if (!header || header->id != kEbmlHeader || !header->size) return 0;
  reader.Skip(*header);
  const auto segment = reader.Next();
  if (!segment || segment->id != kSegment) return 0;
  // Info comes before the clusters in every file a muxer writes; give up after a few elements.
  for (int elements = 0; elements < 16; ++elements) {
    const auto child = reader.Next();
    if (!child || !child->size) return 0;
    if (child->id != kInfo) {
      reader.Skip(*child);
      continue;
    }
    std::uint64_t scale = 1000000;  // nanoseconds per tick unless the file says otherwise
    std::optional<double> duration;
    const std::streamoff end = child->start + static_cast<std::streamoff>(*child->size);
    while (reader.Position() >= 0 && reader.Position() < end) {
      const auto field = reader.Next();
      if (!field || !field->size) return 0;
      if (field->id == kTimecodeScale) {
        const auto value = reader.Unsigned(*field);
        if (!value || *value == 0) return 0;
        scale = *value;
      } else if (field->id == kDuration) {
        duration = reader.Float(*field);
        if (!duration) return 0;
      } else {
        reader.Skip(*field);
      }
    }
    if (!duration) return 0;
    const double seconds = *duration * static_cast<double>(scale) / 1e9;
    return std::isfinite(seconds) && seconds > 0 && seconds < 1e7 ? static_cast<float>(seconds)
                                                                  : 0.0f;
  }
  return 0;
}

float ClipLength(const std::filesystem::path& file) {
  if (const float wav = WavLength(file); wav > 0) return wav;
  return WebmLength(file);
}

}  // namespace engine
