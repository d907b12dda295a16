#pragma once

#include <functional>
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
// Like every component that front ends draw, it is read through its fields and changed through
// its setters, which tell the runtime what changed (Component::SetShown).
class Text : public Component {
 public:
  const std::string& text = text_;
  const float& fontSize = fontSize_;  // in reference-canvas pixels
  const bool& bold = bold_;
  const std::string& alignment = alignment_;  // left, center or right
  const std::string& color = color_;          // #RRGGBB or #RRGGBBAA

  // Shows `value` instead of what the text showed, so content can change a label on an event.
  void SetText(const std::string& value) { AlsoChanged(SetShown(text_, value)); }
  void SetFontSize(float size) { AlsoChanged(SetShown(fontSize_, size)); }
  void SetBold(bool value) { AlsoChanged(SetShown(bold_, value)); }
  void SetAlignment(const std::string& value) { AlsoChanged(SetShown(alignment_, value)); }
  void SetColor(const std::string& value) { AlsoChanged(SetShown(color_, value)); }
  static void Reflect(TypeInfo<Text>& t);

 private:
  // A button shows the text of its first child with one as its label: a change is its too.
  void AlsoChanged(bool changed);
  std::string text_;
  float fontSize_ = 40;
  bool bold_ = false;
  std::string alignment_ = "center";
  std::string color_ = "#1F2933FF";
};

// A picture, an override picture shown instead of it when set, and a fill amount.
class Image : public Component {
 public:
  const Picture& sprite = sprite_;
  const Picture& overrideSprite = overrideSprite_;
  const float& fillAmount = fillAmount_;  // 0..1, as shown
  // How a fill below 1 is drawn (display only): horizontal, vertical or radial.
  const std::string& fillMethod = fillMethod_;
  const std::string& color = color_;  // a tint over the picture (display only)

  void SetSprite(const Picture& picture) { SetShown(sprite_, picture); }
  void SetOverrideSprite(const Picture& picture) { SetShown(overrideSprite_, picture); }
  // Sets how much of the picture shows; values outside 0..1 (and NaN) are clamped.
  void SetFillAmount(float amount);
  void SetFillMethod(const std::string& method) { SetShown(fillMethod_, method); }
  void SetColor(const std::string& value) { SetShown(color_, value); }
  // What is on show: the override picture when set, else the picture.
  const Picture& Shown() const { return overrideSprite_ ? overrideSprite_ : sprite_; }
  static void Reflect(TypeInfo<Image>& t);

 private:
  Picture sprite_;
  Picture overrideSprite_;
  float fillAmount_ = 1;
  std::string fillMethod_ = "horizontal";
  std::string color_ = "#FFFFFFFF";
};

// A button: pressing it calls the handlers bound in content, then those added at run time.
class Button : public Component {
 public:
  // Front ends show a button with no handler as locked, so handlers are added through the
  // button.
  const EventList& onClick = onClick_;

  // Presses the button.
  void Click() { onClick_.Invoke(GetRuntime()); }
  // Adds a handler on behalf of `owner` (named in error lines).
  void AddListener(const Component* owner, std::function<void()> listener);
  // Adds a binding, as content binds one.
  void Bind(Binding binding);
  static void Reflect(TypeInfo<Button>& t);

 private:
  EventList onClick_;
};

// A text input field; the end of editing calls its handlers with the typed text.
class InputField : public Component {
 public:
  const std::string& text = text_;
  const std::string& placeholder = placeholder_;  // shown while the field is empty (display only)
  EventList onEndEdit;

  // Shows `text` in the field without ending the editing (as while typing).
  void SetText(const std::string& value) { SetShown(text_, value); }
  void SetPlaceholder(const std::string& value) { SetShown(placeholder_, value); }
  // Replaces the text as if typed, then ends the editing.
  void Type(const std::string& typed);
  static void Reflect(TypeInfo<InputField>& t);

 private:
  std::string text_;
  std::string placeholder_;
};

// A UI rectangle in the reference canvas, with a background a front end may draw.
class UiRect : public Component {
 public:
  const float& x = x_;
  const float& y = y_;
  const float& width = width_;
  const float& height = height_;
  const std::string& color = color_;          // background, #RRGGBB or #RRGGBBAA (display only)
  const float& cornerRadius = cornerRadius_;  // in reference-canvas pixels (display only)

  void SetX(float value) { AlsoChanged(SetShown(x_, value)); }
  void SetY(float value) { AlsoChanged(SetShown(y_, value)); }
  void SetWidth(float value) { AlsoChanged(SetShown(width_, value)); }
  void SetHeight(float value) { AlsoChanged(SetShown(height_, value)); }
  // Moves and sizes it at once.
  void SetRect(float left, float top, float w, float h) {
    SetX(left);
    SetY(top);
    SetWidth(w);
    SetHeight(h);
  }
  void SetColor(const std::string& value) { AlsoChanged(SetShown(color_, value)); }
  void SetCornerRadius(float radius) { AlsoChanged(SetShown(cornerRadius_, radius)); }
  static void Reflect(TypeInfo<UiRect>& t);

 private:
  // Objects under it without a rectangle of their own are laid out in this one.
  void AlsoChanged(bool changed);
  float x_ = 0, y_ = 0, width_ = 100, height_ = 100;
  std::string color_ = "#00000000";
  float cornerRadius_ = 0;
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
