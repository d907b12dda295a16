#include "engine/content/assets.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace engine {

namespace {

// The bytes of an open clip file: its first block read at once (every header this reads sits
// there in the files a muxer writes), anything further read where it is asked for.
class ClipBytes {
 public:
  explicit ClipBytes(int fd) : fd_(fd) {
    const ssize_t n = PreadFully(first_.data(), first_.size(), 0);
    held_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  // Copies the `n` bytes at `offset` into `out`; false when the file ends before them.
  bool Read(std::uint64_t offset, unsigned char* out, std::size_t n) const {
    if (offset > std::numeric_limits<std::uint64_t>::max() - n) return false;
    if (offset + n <= held_) {
      std::memcpy(out, first_.data() + offset, n);
      return true;
    }
    // Past the first block: only a file longer than it has more to give.
    if (held_ < first_.size() ||
        offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return false;
    }
    return PreadFully(out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
  }

 private:
  ssize_t PreadFully(unsigned char* out, std::size_t n, off_t offset) const {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, offset + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
  }

  int fd_;
  std::array<unsigned char, 4096> first_{};
  std::size_t held_ = 0;
};

// An open file, closed at the end of its scope.
struct OpenFile {
  int fd;
  explicit OpenFile(const char* path) : fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

float WavLengthOf(const ClipBytes& bytes) {
  unsigned char header[12];
  if (!bytes.Read(0, header, 12) ||
      std::string_view(reinterpret_cast<const char*>(header), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(header) + 8, 4) != "WAVE") {
    return 0;
  }
  std::uint64_t at = 12;
  std::uint32_t byteRate = 0;
  for (int chunks = 0; chunks < 64; ++chunks) {
    unsigned char chunk[8];
    if (!bytes.Read(at, chunk, 8)) return 0;
    at += 8;
    const std::uint32_t size = U32(chunk + 4);
    const std::string_view id(reinterpret_cast<const char*>(chunk), 4);
    if (id == "fmt " && size >= 16) {
      unsigned char fmt[16];
      if (!bytes.Read(at, fmt, 16)) return 0;
      byteRate = U32(fmt + 8);
      at += std::uint64_t{size} + (size & 1);
    } else if (id == "data") {
      return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0;
    } else {
      at += std::uint64_t{size} + (size & 1);
    }
  }
  return 0;
}

// Reads the EBML elements of a WebM file, one at a time.
class EbmlReader {
 public:
  explicit EbmlReader(const ClipBytes& bytes) : bytes_(bytes) {}

  struct Element {
    std::uint64_t id = 0;
    std::optional<std::uint64_t> size;  // none: "unknown", runs to the end of its parent
    std::uint64_t start = 0;            // where the payload begins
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
    e.start = at_;
    return e;
  }
  // Moves past `e`; false when its end lies beyond any file.
  bool Skip(const Element& e) {
    if (*e.size > std::numeric_limits<std::uint64_t>::max() - e.start) return false;
    at_ = e.start + *e.size;
    return true;
  }
  // The payload as a big-endian unsigned number (at most 8 bytes).
  std::optional<std::uint64_t> Unsigned(const Element& e) {
    if (!e.size || *e.size > 8) return std::nullopt;
    unsigned char payload[8];
    if (!bytes_.Read(at_, payload, static_cast<std::size_t>(*e.size))) return std::nullopt;
    at_ += *e.size;
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < *e.size; ++i) value = value << 8 | payload[i];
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
  std::uint64_t Position() const { return at_; }

 private:
  // An EBML variable-length integer; `keepMarker` for element ids, which keep their length bit.
  std::optional<std::uint64_t> VarInt(bool keepMarker, int* lengthOut = nullptr) {
    unsigned char bytes[8];
    if (!bytes_.Read(at_, bytes, 1) || bytes[0] == 0) {
      return std::nullopt;  // the end, or a zero byte no length can start with
    }
    const unsigned first = bytes[0];
    int length = 1;
    while (!(first & (0x80u >> (length - 1)))) ++length;
    if (keepMarker && length > 4) return std::nullopt;
    if (length > 1 && !bytes_.Read(at_ + 1, bytes + 1, static_cast<std::size_t>(length - 1))) {
      return std::nullopt;
    }
    at_ += static_cast<std::uint64_t>(length);
    std::uint64_t value =
        keepMarker ? std::uint64_t{first} : std::uint64_t{first & (0xFFu >> length)};
    for (int i = 1; i < length; ++i) value = value << 8 | bytes[i];
    if (lengthOut) *lengthOut = length;
    return value;
  }

  const ClipBytes& bytes_;
  std::uint64_t at_ = 0;
};

constexpr std::uint64_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint64_t kSegment = 0x18538067;
constexpr std::uint64_t kInfo = 0x1549A966;
constexpr std::uint64_t kTimecodeScale = 0x2AD7B1;
constexpr std::uint64_t kDuration = 0x4489;

float WebmLengthOf(const ClipBytes& bytes) {
  EbmlReader reader(bytes);
  const auto header = reader.Next();
  if (!header || header->id != kEbmlHeader || !header->size || !reader.Skip(*header)) return 0;
  const auto segment = reader.Next();
  if (!segment || segment->id != kSegment) return 0;
  // Info comes before the clusters in every file a muxer writes; give up after a few elements.
  for (int elements = 0; elements < 16; ++elements) {
    const auto child = reader.Next();
    if (!child || !child->size) return 0;
    if (child->id != kInfo) {
      if (!reader.Skip(*child)) return 0;
      continue;
    }
    std::uint64_t scale = 1000000;  // nanoseconds per tick unless the file says otherwise
    std::optional<double> duration;
    if (*child->size > std::numeric_limits<std::uint64_t>::max() - child->start) return 0;
    const std::uint64_t end = child->start + *child->size;
    while (reader.Position() < end) {
      const auto field = reader.Next();
      if (!field || !field->size) return 0;
      if (field->id == kTimecodeScale) {
        const auto value = reader.Unsigned(*field);
        if (!value || *value == 0) return 0;
        scale = *value;
      } else if (field->id == kDuration) {
        duration = reader.Float(*field);
        if (!duration) return 0;
      } else if (!reader.Skip(*field)) {
        return 0;
      }
    }
    if (!duration) return 0;
    const double seconds = *duration * static_cast<double>(scale) / 1e9;
    return std::isfinite(seconds) && seconds > 0 && seconds < 1e7 ? static_cast<float>(seconds)
                                                                  : 0.0f;
  }
  return 0;
}

float ClipLengthOf(const ClipBytes& bytes) {
  if (const float wav = WavLengthOf(bytes); wav > 0) return wav;
  return WebmLengthOf(bytes);
}

// `length` of the file at `path` opened, or 0 when it cannot be opened.
template <class F>
float OfFile(const std::filesystem::path& path, F length) {
  const OpenFile file(path.c_str());
  if (file.fd < 0) return 0;
  const ClipBytes bytes(file.fd);
  return length(bytes);
}

}  // namespace

float WavLength(const std::filesystem::path& file) { return OfFile(file, WavLengthOf); }

float WebmLength(const std::filesystem::path& file) { return OfFile(file, WebmLengthOf); }

float ClipLength(const std::filesystem::path& file) { return OfFile(file, ClipLengthOf); }

std::optional<float> RegularClipLength(const char* file) {
  const OpenFile open(file);
  if (open.fd < 0) {
    // A file that exists but cannot be opened is a clip of unknown length, as before.
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return 0.0f;
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(open.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const ClipBytes bytes(open.fd);
  return ClipLengthOf(bytes);
}

}  // namespace engine
