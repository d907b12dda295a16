#pragma once

#include <filesystem>

namespace engine {

// The length in seconds of a WAV file's audio, or 0 when it is not a WAV file it can read.
float WavLength(const std::filesystem::path& file);

}  // namespace engine
