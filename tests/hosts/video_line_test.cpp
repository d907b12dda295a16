/*
 * Pins the text of cli::VideoLine: 29.71 seconds shows as "29,7" with a decimal comma, and a clip
 * with no extension and zero length shows just "video" in the parentheses.
 */
#include <gtest/gtest.h>

#include "hosts/cli/screen.hpp"

namespace {

TEST(TerminalScreen, AVideoSaysWhatItIsHowLongAndWhetherItPlays) {
  host::ScreenClip video;
  video.clip = "consejos.webm";
  video.playing = true;
  video.length = 29.71f;
  EXPECT_EQ(cli::VideoLine(video), "[video] consejos.webm (WEBM, 29,7 s) reproduciendo");
  video.playing = false;
  video.length = 0;
  video.clip = "sin_extension";
  EXPECT_EQ(cli::VideoLine(video), "[video] sin_extension (video) detenido");
}

}  // namespace
