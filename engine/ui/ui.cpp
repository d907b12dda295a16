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

void Text::AlsoChanged(bool changed) {
  if (!changed || !AttachedObject()) return;
  if (Object* parent = AttachedObject()->Parent()) parent->ShowChange();
}

void Text::Reflect(TypeInfo<Text>& t) {
  t.Field("text", &Text::text_)
      .Field("fontSize", &Text::fontSize_)
      .Field("bold", &Text::bold_)
      .Field("alignment", &Text::alignment_)
      .Field("color", &Text::color_)
      .Method("SetText", &Text::SetText);
}

void Image::SetFillAmount(float amount) {
  SetShown(fillAmount_, std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f));
}

void Image::Reflect(TypeInfo<Image>& t) {
  t.Field("sprite", &Image::sprite_)
      .Field("overrideSprite", &Image::overrideSprite_)
      .Field("fillAmount", &Image::fillAmount_)
      .Field("fillMethod", &Image::fillMethod_)
      .Field("color", &Image::color_);
}

void Button::AddListener(const Component* owner, std::function<void()> listener) {
  onClick_.AddListener(owner, std::move(listener));
  ShowChange();  // it may have looked locked until now
}

void Button::Bind(Binding binding) {
  onClick_.bindings.push_back(std::move(binding));
  ShowChange();
}

void Button::Reflect(TypeInfo<Button>& t) {
  t.Field("onClick", &Button::onClick_).Method("Click", &Button::Click).Fires("onClick");
}

void InputField::Type(const std::string& typed) {
  SetText(typed);
  onEndEdit.Invoke(GetRuntime(), text_);
}

void InputField::Reflect(TypeInfo<InputField>& t) {
  t.Field("text", &InputField::text_)
      .Field("placeholder", &InputField::placeholder_)
      .Field("onEndEdit", &InputField::onEndEdit);
}

void UiRect::AlsoChanged(bool changed) {
  if (changed && AttachedObject()) AttachedObject()->ShowChangeBelow();
}

void UiRect::Reflect(TypeInfo<UiRect>& t) {
  t.Field("x", &UiRect::x_)
      .Field("y", &UiRect::y_)
      .Field("width", &UiRect::width_)
      .Field("height", &UiRect::height_)
      .Field("color", &UiRect::color_)
      .Field("cornerRadius", &UiRect::cornerRadius_);
}

Canvas* Canvas::Containing(const Object& object) {
  for (const Object* o = &object; o; o = o->Parent()) {
    if (auto* c = o->GetComponent<Canvas>()) return c;
  }
  return nullptr;
}

void Canvas::Reflect(TypeInfo<Canvas>& t) { t.Field("scaleFactor", &Canvas::scaleFactor); }

}  // namespace engine
