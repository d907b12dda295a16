#include "engine/ui/ui.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/core/runtime.hpp"

namespace engine {

namespace {

// The handler lists running now, innermost last. Kept by address only: a handler may destroy
// the list's owner, so nothing here reads a list after its handlers have run.
struct RunningHandlers {
  std::vector<const EventList*> lists;
};

}  // namespace

void EventList::Invoke(Runtime& runtime, const std::string& text) const {
  auto& running = runtime.Shared<RunningHandlers>().lists;
  if (std::find(running.begin(), running.end(), this) != running.end()) {
    // A button that clicks itself, two that click each other, a parent and its child: the
    // handlers would run again inside themselves without end.
    throw std::logic_error(
        "its handlers are already running: a handler that sets them off again is refused");
  }
  running.push_back(this);
  struct Leave {
    std::vector<const EventList*>& running;
    const EventList* self;
    ~Leave() { running.erase(std::find(running.begin(), running.end(), self)); }
  } leave{running, this};
  // Copies, so that a handler that changes the list (or destroys it) does not disturb this walk.
  const auto handlers = bindings;
  const auto listeners = listeners_;
  for (const auto& b : handlers) {
    Component* target = b.target.TryGet();
    if (!target || !b.method) {
      runtime.GetLog().Error("EventList::Invoke(): a handler's target was destroyed; skipped it");
      continue;
    }
    MethodArg arg = b.arg;
    if (!b.hasArg && std::holds_alternative<std::monostate>(arg)) arg = text;
    runtime.Dispatch(target, b.method->name, [&] { b.method->call(*target, arg); });
  }
  for (const auto& l : listeners) runtime.Dispatch(l.owner, "listener", l.call);
}

void Text::Reflect(TypeInfo<Text>& t) {
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("bold", &Text::bold)
      .Field("alignment", &Text::alignment)
      .Field("color", &Text::color)
      .Method("SetText", &Text::SetText);
}

void Image::SetFillAmount(float amount) {
  fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::Reflect(TypeInfo<Image>& t) {
  t.Field("sprite", &Image::sprite)
      .Field("overrideSprite", &Image::overrideSprite)
      .Field("fillAmount", &Image::fillAmount)
      .Field("fillMethod", &Image::fillMethod)
      .Field("color", &Image::color);
}

void Button::Reflect(TypeInfo<Button>& t) {
  t.Field("onClick", &Button::onClick).Method("Click", &Button::Click).Fires("onClick");
}

void InputField::Type(const std::string& typed) {
  text = typed;
  onEndEdit.Invoke(GetRuntime(), text);
}

void InputField::Reflect(TypeInfo<InputField>& t) {
  t.Field("text", &InputField::text)
      .Field("placeholder", &InputField::placeholder)
      .Field("onEndEdit", &InputField::onEndEdit);
}

void UiRect::Reflect(TypeInfo<UiRect>& t) {
  t.Field("x", &UiRect::x)
      .Field("y", &UiRect::y)
      .Field("width", &UiRect::width)
      .Field("height", &UiRect::height)
      .Field("color", &UiRect::color)
      .Field("cornerRadius", &UiRect::cornerRadius);
}

Canvas* Canvas::Containing(const Object& object) {
  for (const Object* o = &object; o; o = o->Parent()) {
    if (auto* c = o->GetComponent<Canvas>()) return c;
  }
  return nullptr;
}

void Canvas::Reflect(TypeInfo<Canvas>& t) { t.Field("scaleFactor", &Canvas::scaleFactor); }

}  // namespace engine
