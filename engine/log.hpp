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

  // Appends one line and hands it to the sink, if any.
  void Write(std::string line);
  // Appends "error: " + message: the runtime's own error lines.
  void Error(std::string_view message);
  // Every line written so far, oldest first.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Forgets the lines kept so far (the sink has already seen them).
  void Clear() { lines_.clear(); }
  // Sends every later line to `sink` as it is written (an empty sink stops that).
  void SetSink(Sink sink) { sink_ = std::move(sink); }

 private:
  std::vector<std::string> lines_;
  Sink sink_;
};

}  // namespace engine
