#pragma once

#include <filesystem>
#include <optional>

namespace engine {

// The length in seconds of a WAV file's audio, or 0 when it is not a WAV file it can read.
float WavLength(const std::filesystem::path& file);

// The length in seconds of a WebM (Matroska) file, from its segment's Info element; 0 when it
// is not one or gives no duration.
float WebmLength(const std::filesystem::path& file);

// The length in seconds of an audio or video clip: a WAV file's or a WebM file's, else 0.
float ClipLength(const std::filesystem::path& file);

// The length of the clip at `file` (0 when it cannot be told), or nothing when there is no
// regular file there. One open serves both.
std::optional<float> RegularClipLength(const char* file);

}  // namespace engine
