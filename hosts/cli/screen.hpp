#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.hpp"

namespace cli {

// What a terminal shows of the running app: one line per visible thing, and the buttons in the
// order they were numbered.
struct ScreenView {
  std::vector<std::string> lines;                      // without the "| " prefix
  std::vector<std::weak_ptr<engine::Object>> buttons;  // buttons and fields; buttons[0] is [1]
};

// Lays out the visible screen: the active scene's name, then in reading order (by UiRect y
// then x, the nearest rectangle of the object or its ancestors; objects without one after, in
// load order) every Text on an active object, each visible Button numbered with its label (the
// Text on its object or on its first child with one) and marked "(bloqueado)" when its picture
// is a lock, input fields numbered with the buttons, partly filled Images as bars, the address
// of a visible web view, and a hint in AR scenes.
ScreenView LayOutScreen(engine::Runtime& runtime);

// The view's lines, each prefixed "| " and ended with a line break.
std::string Render(const ScreenView& view);

// A fill amount as a bar of ten cells and a percentage: "[#####-----] 50%".
std::string FillBar(float fill);

}  // namespace cli
