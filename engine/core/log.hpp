#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Collects the plain lines the app and the runtime write. Front ends print them; tests read them.
class Log {
 public:
  using Sink = std::function<void(const std::string&)>;
  // Lines and bytes kept in memory; older lines are dropped (the sink has seen them), so a
  // component that logs every frame cannot fill the memory of a long session, however long its
  // lines are.
  static constexpr std::size_t kKept = 1u << 16;
  static constexpr std::size_t kKeptBytes = 4u << 20;
  // A longer line is cut to this many bytes, with a note of how much was left out.
  static constexpr std::size_t kMaxLineBytes = 16u << 10;

  // Appends one line and hands it to the sink, if any. Control characters are written as
  // escapes ("\n", "\r", "\t", "\xNN"), so one call is always one line.
  void Write(std::string line);
  // Appends "error: " + message: the runtime's own error lines.
  void Error(std::string_view message);
  // The lines kept, oldest first: every line written, but for the Dropped() oldest.
  const std::vector<std::string>& Lines() const { return lines_; }
  // How many of the oldest lines are no longer kept.
  std::size_t Dropped() const { return dropped_; }
  // How many lines were written in all.
  std::size_t Written() const { return dropped_ + lines_.size(); }
  // The bytes of the lines kept.
  std::size_t KeptBytes() const { return bytes_; }
  // Forgets the lines kept so far (the sink has already seen them).
  void Clear() {
    dropped_ += lines_.size();
    lines_.clear();
    bytes_ = 0;
  }
  // Sends every later line to `sink` as it is written (an empty sink stops that).
  void SetSink(Sink sink) { sink_ = std::move(sink); }

  // `text` as one log line: control characters escaped, cut to kMaxLineBytes.
  static std::string OneLine(std::string_view text);

 private:
  void DropOldest();

  std::vector<std::string> lines_;
  std::size_t dropped_ = 0;
  std::size_t bytes_ = 0;
  Sink sink_;
};

}  // namespace engine
