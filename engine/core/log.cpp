/*
 * Keeps log lines in memory within bounds and passes each one on to the sink. Write sends a line
 * that is too long or holds control characters through OneLine, makes room with DropOldest when
 * needed, then stores the line and calls the sink.
 */
#include "engine/core/log.hpp"

#include <algorithm>

namespace engine {

std::string Log::OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(std::min(text.size(), kMaxLineBytes) + 16);
  std::size_t used = 0;
  for (; used < text.size(); ++used) {
    const auto c = static_cast<unsigned char>(text[used]);
    char escape[4] = {'\\', 0, 0, 0};
    std::size_t length = 1;
    if (c == '\n') {
      escape[1] = 'n';
      length = 2;
    } else if (c == '\r') {
      escape[1] = 'r';
      length = 2;
    } else if (c == '\t') {
      escape[1] = 't';
      length = 2;
    } else if (c < 0x20 || c == 0x7f) {
      escape[1] = 'x';
      escape[2] = kHex[c >> 4];
      escape[3] = kHex[c & 15];
      length = 4;
    } else {
      escape[0] = static_cast<char>(c);
    }
    // Tested before appending, so an escape is kept whole or left out: with one byte of room left,
    // a newline's two-byte escape ends the line.
    if (out.size() + length > kMaxLineBytes) break;
    out.append(escape, length);
  }
  if (used < text.size()) {
    // Counts input bytes, not escaped ones, and comes on top of kMaxLineBytes.
    out += "... (" + std::to_string(text.size() - used) + " more bytes)";
  }
  return out;
}

void Log::DropOldest() {
  // Half at a time, so that dropping costs nothing per line on average.
  std::size_t count = 0, freed = 0;
  // Trims from the front until both limits hold: 131072 short lines lose their first 65536.
  while (count < lines_.size() && (lines_.size() - count > kKept || bytes_ - freed > kKeptBytes)) {
    freed += lines_[count].size();
    ++count;
  }
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(count));
  dropped_ += count;
  bytes_ -= freed;
}

void Log::Write(std::string line) {
  const bool plain =
      line.size() <= kMaxLineBytes && std::none_of(line.begin(), line.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7f;
      });
  if (!plain) line = OneLine(line);
  // Trimming waits for twice a limit and runs before the push, so the new line is never among
  // those dropped.
  if (lines_.size() >= 2 * kKept || bytes_ + line.size() > 2 * kKeptBytes) DropOldest();
  bytes_ += line.size();
  lines_.push_back(std::move(line));
  if (sink_) sink_(lines_.back());
}

void Log::Error(std::string_view message) { Write("error: " + std::string(message)); }

}  // namespace engine
