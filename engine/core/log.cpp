#include "engine/core/log.hpp"

namespace engine {

void Log::Write(std::string line) {
  if (lines_.size() == 2 * kKept) {
    // Half at a time, so that dropping costs nothing per line on average.
    lines_.erase(lines_.begin(), lines_.begin() + kKept);
    dropped_ += kKept;
  }
  lines_.push_back(std::move(line));
  if (sink_) sink_(lines_.back());
}

void Log::Error(std::string_view message) { Write("error: " + std::string(message)); }

}  // namespace engine
