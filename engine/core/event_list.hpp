#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/object.hpp"

namespace engine {

struct MethodInfo;
class Runtime;
using MethodArg = std::variant<std::monostate, std::string, int, float>;

// One handler bound in content: a method of a component, with its argument when it takes one.
struct Binding {
  Ref<Component> target;
  const MethodInfo* method = nullptr;
  MethodArg arg;
  bool hasArg = false;  // false: a string method receives the event's own text
};

// The handlers of a UI event (a button's click, a field's end of editing): those bound in
// content, then those the app adds at run time.
class EventList {
 public:
  std::vector<Binding> bindings;

  // Adds a handler on behalf of `owner` (named in error lines).
  void AddListener(const Component* owner, std::function<void()> listener) {
    listeners_.push_back({owner, std::move(listener)});
  }
  std::size_t ListenerCount() const { return listeners_.size(); }
  // Calls every handler, each in its own dispatch; `text` is passed to string methods bound
  // without an argument of their own.
  void Invoke(Runtime& runtime, const std::string& text = {}) const;

 private:
  struct Listener {
    const Component* owner;
    std::function<void()> call;
  };
  std::vector<Listener> listeners_;
};

}  // namespace engine
