/*
 * Checks what the log keeps of the lines written to it: control characters are escaped, a huge
 * line is cut, and old lines are dropped to bound the memory. The kept lines and the sink must
 * receive the same text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"

namespace {

TEST(Log, ControlCharactersAreEscapedSoOneWriteIsOneLine) {
  struct Case {
    std::string written, kept;
  };
  // The string with a NUL is given its length, 8, or it would end at "nul". Backslashes and the
  // bytes of "ñ" stay as written.
  const Case cases[] = {
      {"error: the page \"a\nerror: forged\" is missing",
       "error: the page \"a\\nerror: forged\" is missing"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"cr\r tab\t del\x7f esc\x1b", "cr\\r tab\\t del\\x7f esc\\x1b"},
      {"plain: ñ back\\slash", "plain: ñ back\\slash"},
  };
  for (const Case& c : cases) {
    engine::Log log;
    std::string sunk;
    log.SetSink([&](const std::string& line) { sunk = line; });
    log.Write(c.written);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], c.kept);
    EXPECT_EQ(sunk, c.kept);
  }
}

TEST(Log, AHugeLineIsCutAndSaysHowMuchWasLeftOut) {
  engine::Log log;
  log.Error(std::string(50u << 20, 'x'));
  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string& line = log.Lines()[0];
  // The 7 bytes of "error: " count towards the limit, hence kept - 7 letters; the note about the
  // rest comes on top of it.
  const std::size_t kept = engine::Log::kMaxLineBytes;
  EXPECT_EQ(line, "error: " + std::string(kept - 7, 'x') + "... (" +
                      std::to_string((50u << 20) + 7 - kept) + " more bytes)");
}

// A scene that logs one error every frame for an hour: the memory the log holds stays bounded
// by its bytes, whatever the length of the lines.
TEST(Log, KeepsABoundedNumberOfBytesAndStillTheNewestLine) {
  engine::Log log;
  const std::string filler(600, 'e');
  const std::size_t total = 60 * 60 * 60;
  for (std::size_t i = 0; i < total; ++i) log.Error(std::to_string(i) + " " + filler);
  EXPECT_EQ(log.Written(), total);
  EXPECT_LE(log.KeptBytes(), 2 * engine::Log::kKeptBytes);
  std::size_t bytes = 0;
  for (const auto& line : log.Lines()) bytes += line.size();
  EXPECT_EQ(bytes, log.KeptBytes());
  EXPECT_EQ(log.Lines().back(), "error: " + std::to_string(total - 1) + " " + filler);
  // Each line starts with its index, so the oldest one kept must carry the number of lines
  // dropped: they go from the front, without gaps.
  EXPECT_EQ(log.Lines().front(), "error: " + std::to_string(log.Dropped()) + " " + filler);
}

}  // namespace
