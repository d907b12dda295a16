#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Collects the plain lines the app and the runtime write. Front ends print them; tests read them.
class Log {
 public:
  using Sink = std::function<void(const std::string&)>;
  // Lines kept in memory; older ones are dropped (the sink has seen them), so a component that
  // logs every frame cannot fill the memory of a long session.
  static constexpr std::size_t kKept = 1u << 16;

  // Appends one line and hands it to the sink, if any.
  void Write(std::string line);
  // Appends "error: " + message: the runtime's own error lines.
  void Error(std::string_view message);
  // The lines kept, oldest first: every line written, but for the Dropped() oldest.
  const std::vector<std::string>& Lines() const { return lines_; }
  // How many of the oldest lines are no longer kept.
  std::size_t Dropped() const { return dropped_; }
  // How many lines were written in all.
  std::size_t Written() const { return dropped_ + lines_.size(); }
  // Forgets the lines kept so far (the sink has already seen them).
  void Clear() {
    dropped_ += lines_.size();
    lines_.clear();
  }
  // Sends every later line to `sink` as it is written (an empty sink stops that).
  void SetSink(Sink sink) { sink_ = std::move(sink); }

 private:
  std::vector<std::string> lines_;
  std::size_t dropped_ = 0;
  Sink sink_;
};

}  // namespace engine
