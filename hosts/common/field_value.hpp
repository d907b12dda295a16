#pragma once

#include <string>
#include <string_view>

#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace host {

// A field's value as a script sees it.
struct FieldValue {
  enum class Kind {
    Bool,
    Number,
    String,
    Asset,   // an asset's file name (a template's name)
    Object,  // the path of the object referred to (for a component: its object's)
    Null,    // an unset or destroyed reference or asset, or a path through one
    Other,   // arrays, records, handlers: not comparable, `text` describes it
  };
  Kind kind = Kind::Null;
  bool flag = false;
  double number = 0;
  std::string text;

  // How the value reads in a message: true, 0.5, "text", null, ...
  std::string Show() const;
};

// The outcome of reading a field.
struct FieldRead {
  enum class Status {
    Ok,
    Missing,  // the run's state does not have it (no such component on the object, ...)
    BadName,  // the script names a field that does not exist
  };
  Status status = Status::Ok;
  FieldValue value;
  std::string message;  // for Missing and BadName
};

// The first component on `object` registered as `type`, or nullptr.
engine::Component* FindComponent(const engine::Object& object, const engine::ComponentType& type);

// Reads `field` of the component `type` on `object`: names joined by "." go through records,
// references (to the fields of the component referred to) and named booleans, "[N]" indexes
// an array. A class-wide field needs no object (`object` may be null).
FieldRead ReadField(engine::Runtime& runtime, engine::Object* object,
                    const engine::ComponentType& type, std::string_view field);

enum class Comparison { Equal, Different, BadExpected };

// Compares `value` with a script's expected text: a number within 1e-4, true|false, a text, an
// asset's file name, an object path, or null. BadExpected (with `why`) when the text cannot be
// a value of that kind.
Comparison Compare(const FieldValue& value, std::string_view expected, std::string& why);

}  // namespace host
