#pragma once

#include <string>

#include "engine/core/asset_handle.hpp"
#include "engine/core/event_list.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

// The reference canvas that UI rectangles are laid out in, origin top left.
inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

// A text label. The display fields say how a front end draws it; the app never reads them.
class Text : public Component {
 public:
  std::string text;
  float fontSize = 40;  // in reference-canvas pixels
  bool bold = false;
  std::string alignment = "center";  // left, center or right
  std::string color = "#1F2933FF";   // #RRGGBB or #RRGGBBAA
  // Shows `value` instead of what the text showed, so content can change a label on an event.
  void SetText(const std::string& value) { text = value; }
  static void Reflect(TypeInfo<Text>& t);
};

// A picture, an override picture shown instead of it when set, and a fill amount.
class Image : public Component {
 public:
  Picture sprite;
  Picture overrideSprite;
  float fillAmount = 1;  // 0..1, as shown
  // How a fill below 1 is drawn (display only): horizontal, vertical or radial.
  std::string fillMethod = "horizontal";
  std::string color = "#FFFFFFFF";  // a tint over the picture (display only)

  // Sets how much of the picture shows; values outside 0..1 (and NaN) are clamped.
  void SetFillAmount(float amount);
  // What is on show: the override picture when set, else the picture.
  const Picture& Shown() const { return overrideSprite ? overrideSprite : sprite; }
  static void Reflect(TypeInfo<Image>& t);
};

// A button: pressing it calls the handlers bound in content, then those added at run time.
class Button : public Component {
 public:
  EventList onClick;

  // Presses the button.
  void Click() { onClick.Invoke(GetRuntime()); }
  static void Reflect(TypeInfo<Button>& t);
};

// A text input field; the end of editing calls its handlers with the typed text.
class InputField : public Component {
 public:
  std::string text;
  std::string placeholder;  // shown while the field is empty (display only)
  EventList onEndEdit;

  // Replaces the text as if typed, then ends the editing.
  void Type(const std::string& typed);
  static void Reflect(TypeInfo<InputField>& t);
};

// A UI rectangle in the reference canvas, with a background a front end may draw.
class UiRect : public Component {
 public:
  float x = 0, y = 0, width = 100, height = 100;
  std::string color = "#00000000";  // background, #RRGGBB or #RRGGBBAA (display only)
  float cornerRadius = 0;           // in reference-canvas pixels (display only)
  static void Reflect(TypeInfo<UiRect>& t);
};

class Canvas : public Component {
 public:
  float scaleFactor = 1;

  // The canvas of the nearest ancestor of `object` (itself included) that has one, or nullptr.
  static Canvas* Containing(const Object& object);
  static void Reflect(TypeInfo<Canvas>& t);
};

// Registers the UI, media, input and camera components.
void RegisterUiComponents(Registry& registry);

}  // namespace engine
