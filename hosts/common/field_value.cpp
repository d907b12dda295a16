/*
 * Reads a component's field from a dotted name such as "items[2].name" and compares what it finds
 * with text from a script. ReadField splits the name with ParseSteps, then walks it with a type
 * description and an address that always move together, through references, records, arrays and
 * maps of booleans. ValueAt turns the place reached into a FieldValue, which Show prints and
 * Compare checks. Failures separate a name that cannot be right (BadName) from something that is
 * not there now (Missing), while an empty reference on the way reads as null.
 */
#include "hosts/common/field_value.hpp"

#include <map>
#include <typeindex>
#include <vector>

#include "hosts/common/script_text.hpp"

namespace host {

namespace {

using engine::FieldKind;
using Kind = FieldValue::Kind;

// Float fields are widened to double before comparing: the float nearest to 0.1 becomes about
// 0.1000000015, so an exact test against a typed 0.1 would fail.
constexpr double kNumberTolerance = 1e-4;

// One step of a dotted field: a name and the indices written after it.
struct Step {
  std::string name;
  // Applied left to right, one array level each; empty when the name stands alone.
  std::vector<std::size_t> indices;
};

// Splits at dots, then takes the brackets off each part: "grid[1][2].name" gives grid with 1 and
// 2, then name with none. On failure `why` is set and `steps` may hold the parts already read, so
// callers must not use it.
bool ParseSteps(std::string_view field, std::vector<Step>& steps, std::string& why) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = field.find('.', start);
    std::string_view part =
        field.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    Step step;
    const std::size_t bracket = part.find('[');
    step.name = std::string(part.substr(0, bracket));
    // Catches an empty field, a leading or doubled dot, a dot at the end, and a part that starts
    // with a bracket.
    if (step.name.empty()) {
      why = "\"" + std::string(field) + "\" is not a field name";
      return false;
    }
    std::size_t at = bracket;
    while (at != std::string_view::npos && at < part.size()) {
      const std::size_t close = part.find(']', at);
      const auto index = close == std::string_view::npos
                             ? std::nullopt
                             : ParseInt(part.substr(at + 1, close - at - 1));
      // `index` is tested first because it is empty when the closing bracket is missing, and
      // `close` is then no position to add to. Refuses "a[", "a[x]", "a[-1]" and "a[0]b"; only
      // another bracket may follow a closed one.
      if (!index || *index < 0 || (close + 1 < part.size() && part[close + 1] != '[')) {
        why = "\"" + std::string(part) + "\" is not a field name with indices like name[0]";
        return false;
      }
      step.indices.push_back(static_cast<std::size_t>(*index));
      at = close + 1;
    }
    steps.push_back(std::move(step));
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Each asset kind has its own handle type, so the untyped address must be cast by `type.asset`
// before it is read. `set` tells whether the handle holds something; the name is returned by
// reference and lives as long as the handle.
const std::string& AssetName(const engine::TypeDesc& type, const void* address, bool& set) {
  auto read = [&](const auto* handle) -> const std::string& {
    set = static_cast<bool>(*handle);
    return handle->Name();
  };
  switch (type.asset) {
    case engine::AssetKind::AudioClip:
      return read(static_cast<const engine::AudioClip*>(address));
    case engine::AssetKind::Picture:
      return read(static_cast<const engine::Picture*>(address));
    case engine::AssetKind::VideoClip:
      return read(static_cast<const engine::VideoClip*>(address));
    case engine::AssetKind::Model:
      return read(static_cast<const engine::ModelAsset*>(address));
    case engine::AssetKind::Template:
      break;
  }
  return read(static_cast<const engine::Template*>(address));
}

// `address` must point at a value of exactly the type `type.kind` tells, since the casts check
// nothing. Kinds that hold several values become Other, with a text that says how to go on.
FieldValue ValueAt(const engine::TypeDesc& type, void* address) {
  FieldValue v;
  switch (type.kind) {
    case FieldKind::Bool:
      v.kind = Kind::Bool;
      v.flag = *static_cast<bool*>(address);
      break;
    case FieldKind::Int:
      v.kind = Kind::Number;
      v.number = *static_cast<int*>(address);
      break;
    case FieldKind::Float:
      v.kind = Kind::Number;
      v.number = *static_cast<float*>(address);
      break;
    case FieldKind::String:
      v.kind = Kind::String;
      v.text = *static_cast<std::string*>(address);
      break;
    case FieldKind::Asset: {
      bool set = false;
      v.text = AssetName(type, address, set);
      // An unset handle reads as null, whatever name it carries.
      v.kind = set ? Kind::Asset : Kind::Null;
      break;
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
      // An empty reference skips this block and leaves the value null, as it was made.
      if (engine::Object* o = static_cast<engine::RefBase*>(address)->ObjectOrNull()) {
        v.kind = Kind::Object;
        v.text = o->Path();
      }
      break;
    case FieldKind::Array:
      v.kind = Kind::Other;
      v.text = "an array of " + std::to_string(type.size(address)) + " (index it as name[0])";
      break;
    case FieldKind::Record:
      v.kind = Kind::Other;
      v.text = "a record (name one of its fields after a dot)";
      break;
    case FieldKind::Handlers:
      v.kind = Kind::Other;
      v.text = "a list of handlers";
      break;
    case FieldKind::BoolMap:
      v.kind = Kind::Other;
      v.text = "named booleans (name one after a dot)";
      break;
  }
  return v;
}

FieldRead Fail(FieldRead::Status status, std::string message) {
  FieldRead r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

}  // namespace

std::string FieldValue::Show() const {
  switch (kind) {
    case Kind::Bool:
      return flag ? "true" : "false";
    case Kind::Number:
      return FormatNumber(number);
    case Kind::String:
    case Kind::Asset:
    case Kind::Object:
      return Quote(text);
    case Kind::Null:
      return "null";
    case Kind::Other:
      break;
  }
  return text;
}

engine::Component* FindComponent(const engine::Object& object, const engine::ComponentType& type) {
  for (const auto& c : object.Components()) {
    const engine::Component& component = *c;
    // Compares the exact runtime type, so a component of a class derived from the wanted one does
    // not match; the first match in the object's order wins.
    if (std::type_index(typeid(component)) == type.type) return c.get();
  }
  return nullptr;
}

FieldRead ReadField(engine::Runtime& runtime, engine::Object* object,
                    const engine::ComponentType& type, std::string_view field) {
  std::vector<Step> steps;
  std::string why;
  if (!ParseSteps(field, steps, why)) return Fail(FieldRead::Status::BadName, why);

  // The type whose fields are searched next; it changes each time the walk passes through a
  // component reference.
  const engine::ComponentType* owner = &type;
  void* self = nullptr;  // the component whose field comes next; null for a class-wide one
  const engine::TypeDesc* desc = nullptr;
  void* address = nullptr;
  std::string walked;  // the part of `field` read so far, for messages

  for (std::size_t s = 0; s < steps.size(); ++s) {
    const Step& step = steps[s];
    // No description yet means the first step, which looks in `type` itself; a component reference
    // starts the same search again in its target.
    if (desc == nullptr || desc->kind == FieldKind::ComponentRef) {
      if (desc != nullptr) {
        // Through a reference: on to the fields of the component it points at.
        engine::Component* target = static_cast<engine::RefBase*>(address)->ComponentOrNull();
        if (!target) {
          FieldRead r;
          r.message = walked + " is empty";
          return r;  // null
        }
        // Looked up by the target's runtime type, so fields of the actual class are found even
        // when the reference was declared with a base class.
        owner = runtime.GetRegistry().Find(std::type_index(typeid(*target)));
        if (!owner) return Fail(FieldRead::Status::BadName, walked + " is not a registered type");
        self = target;
      }
      const engine::FieldInfo* info = owner->FindField(step.name);
      if (!info) {
        return Fail(FieldRead::Status::BadName, owner->name + " has no field " + Quote(step.name));
      }
      // The component is needed only here: a class-wide field can be read with `object` null.
      // After a reference, `self` is already the target and `object` is not consulted.
      if (!info->classWide && self == nullptr) {
        if (object == nullptr) return Fail(FieldRead::Status::Missing, "no object");
        self = FindComponent(*object, *owner);
        if (self == nullptr) {
          return Fail(FieldRead::Status::Missing,
                      "no " + owner->name + " on " + Quote(object->Path()));
        }
      }
      desc = info->type;
      // `self` was stored from an engine::Component pointer in both places that set it, and must
      // be cast back to that same type for the address to hold.
      address = info->address(info->classWide ? nullptr : static_cast<engine::Component*>(self),
                              &runtime);
    } else if (desc->kind == FieldKind::Record) {
      // A record lies inside its owner, so its field's address is worked out from the record's own
      // address, with no component involved.
      const engine::FieldInfo* info = desc->record()->Find(step.name);
      if (!info) {
        return Fail(FieldRead::Status::BadName, walked + " has no field " + Quote(step.name));
      }
      desc = info->type;
      address = info->address(address, &runtime);
    } else if (desc->kind == FieldKind::BoolMap) {
      // Looked up with find, so that reading a name that is not there does not add it.
      const auto& map = *static_cast<std::map<std::string, bool>*>(address);
      auto it = map.find(step.name);
      if (it == map.end()) {
        return Fail(FieldRead::Status::Missing, walked + " has no " + Quote(step.name));
      }
      // A boolean ends the walk: neither an index nor a further step may follow it.
      if (!step.indices.empty() || s + 1 != steps.size()) {
        return Fail(FieldRead::Status::BadName, walked + "." + step.name + " is a boolean");
      }
      FieldRead r;
      r.value.kind = Kind::Bool;
      r.value.flag = it->second;
      // Returned from here because a map entry has no type description for ValueAt to read.
      return r;
    } else {
      return Fail(FieldRead::Status::BadName, walked + " is " + std::string(desc->name) +
                                                  "; it has no field " + Quote(step.name));
    }
    // Grows with each step, as in "a", "a.items", "a.items[2]", so a message names just the part
    // that was reached.
    walked += (walked.empty() ? "" : ".") + step.name;
    for (std::size_t index : step.indices) {
      if (desc->kind != FieldKind::Array) {
        return Fail(FieldRead::Status::BadName, walked + " is not an array");
      }
      const std::size_t size = desc->size(address);
      // Missing and not BadName: the name is well formed and the array may be longer at another
      // time. Size 3 accepts 0 to 2.
      if (index >= size) {
        return Fail(FieldRead::Status::Missing, walked + " has " + std::to_string(size) +
                                                    " elements, none at [" + std::to_string(index) +
                                                    "]");
      }
      // The address must be taken before `desc` moves to the element, because `at` belongs to the
      // array's description.
      address = desc->at(address, index);
      desc = desc->element;
      walked += "[" + std::to_string(index) + "]";
    }
  }
  // ParseSteps gives at least one step, and each sets desc or returns.
  if (desc == nullptr) return Fail(FieldRead::Status::BadName, Quote(field) + " names no field");
  FieldRead r;
  // Copies the value out, so the result does not change when the field does later.
  r.value = ValueAt(*desc, address);
  return r;
}

// Reads `expected` according to the kind of the value found. Different means it was understood and
// does not match; BadExpected means the two cannot be compared, and only then is `why` set.
Comparison Compare(const FieldValue& value, std::string_view expected, std::string& why) {
  switch (value.kind) {
    case Kind::Bool: {
      const auto b = ParseBool(expected);
      if (!b) {
        why = "the field is a boolean: expect true or false, not " + Quote(expected);
        return Comparison::BadExpected;
      }
      return *b == value.flag ? Comparison::Equal : Comparison::Different;
    }
    case Kind::Number: {
      const auto n = ParseNumber(expected);
      if (!n) {
        why = "the field is a number: " + Quote(expected) + " is not one";
        return Comparison::BadExpected;
      }
      return NearlyEqual(*n, value.number, kNumberTolerance) ? Comparison::Equal
                                                             : Comparison::Different;
    }
    case Kind::String:
      // Text is compared as it stands, so "null" here matches a string holding those four letters.
      return expected == value.text ? Comparison::Equal : Comparison::Different;
    case Kind::Asset:
    case Kind::Object:
      // The word null is kept for empty references, so an asset or object that happens to be named
      // "null" does not match it.
      return expected != "null" && expected == value.text ? Comparison::Equal
                                                          : Comparison::Different;
    case Kind::Null:
      return expected == "null" ? Comparison::Equal : Comparison::Different;
    case Kind::Other:
      break;
  }
  why = "the field is " + value.text + ", which cannot be compared";
  return Comparison::BadExpected;
}

}  // namespace host
