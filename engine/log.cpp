/*
 * Stores each line before passing it to the sink, if one is set.
 */
#include "engine/log.hpp"

namespace engine {

void Log::Write(std::string line) {
  lines_.push_back(std::move(line));
  if (sink_) sink_(lines_.back());
}

void Log::Error(std::string_view message) { Write("error: " + std::string(message)); }

}  // namespace engine
