#pragma once

#include <string>
#include <vector>

#include "hosts/common/screen_model.hpp"

namespace cli {

// What a terminal shows of the running app: one line per visible thing, and the buttons in the
// order they were numbered.
struct ScreenView {
  std::vector<std::string> lines;  // without the "| " prefix
  std::vector<int> buttons;        // node ids of buttons and fields; buttons[0] is [1]
};

// Lays out a screen model as lines: the active scene's name, then in reading order (by the
// node's rectangle, y then x; nodes without one after, in drawing order) each button numbered
// with its label and marked "(bloqueado)" when a press does nothing, every other text, input
// fields numbered with the buttons, partly filled pictures as bars, the address of a visible
// web view, and a hint in AR scenes.
ScreenView LayOutScreen(const host::ScreenModel& model);

// The view's lines, each prefixed "| " and ended with a line break.
std::string Render(const ScreenView& view);

// A fill amount as a bar of ten cells and a percentage: "[#####-----] 50%".
std::string FillBar(float fill);
// A video player's line: "[video] consejos.webm (WEBM, 29,7 s) reproduciendo".
std::string VideoLine(const host::ScreenClip& video);

}  // namespace cli
