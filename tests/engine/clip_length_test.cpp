#include <gtest/gtest.h>

#include <string>

#include "engine/content/assets.hpp"
#include "tests/support/reliability.hpp"

namespace {

using reliability::TempDir;
using reliability::WriteFile;

// A WebM file's start: the EBML header (doc type "webm"), a segment of unknown size and its
// Info element holding `info`.
std::string Webm(const std::string& info) {
  std::string file = std::string("\x1A\x45\xDF\xA3\x87\x42\x82\x84webm", 12);
  file += std::string("\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12);
  file += std::string("\x15\x49\xA9\x66", 4) + char(0x80 | info.size()) + info;
  return file + std::string("\x1F\x43\xB6\x75\x80", 5);  // an empty cluster after it
}

TEST(ClipLength, WebmFilesTellTheirLengthFromTheirInfoElement) {
  // Ticks of 1 ms (the default and said outright), 2500 ticks as a 4-byte float: 2.5 s.
  const std::string millis("\x2A\xD7\xB1\x83\x0F\x42\x40", 7);
  const std::string duration4("\x44\x89\x84\x45\x1C\x40\x00", 7);
  // Ticks of 1 s and 20 ticks as an 8-byte float: 20 s.
  const std::string seconds("\x2A\xD7\xB1\x84\x3B\x9A\xCA\x00", 8);
  const std::string duration8("\x44\x89\x88\x40\x34\x00\x00\x00\x00\x00\x00", 11);
  const std::pair<std::string, float> cases[] = {
      {Webm(millis + duration4), 2.5f},
      {Webm(duration4), 2.5f},
      {Webm(seconds + duration8), 20.0f},
      {Webm(millis), 0.0f},                            // no duration
      {Webm(millis + duration4).substr(0, 30), 0.0f},  // cut short inside Info
      {"RIFF....WAVE", 0.0f},
      {"", 0.0f},
  };
  TempDir dir;
  int n = 0;
  for (const auto& [bytes, length] : cases) {
    const auto file = dir.path() / ("clip" + std::to_string(n++) + ".webm");
    WriteFile(file, bytes);
    EXPECT_FLOAT_EQ(engine::WebmLength(file), length) << n;
    EXPECT_FLOAT_EQ(engine::ClipLength(file), length) << n;
  }
}

TEST(ClipLength, TheShippedTipsVideoLastsAtLeastTwentySeconds) {
  const float length =
      engine::ClipLength(std::string(ENTRENA_SOURCE_CONTENT) + "/assets/consejos.webm");
  EXPECT_GE(length, 20.0f);
  EXPECT_LT(length, 60.0f);
}

}  // namespace
