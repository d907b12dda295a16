/*
 * Turns a component registry into JSON text: one entry per registered type with its fields and
 * methods, then the exercises and machines of the app's catalogue. Field and type descriptions
 * call each other, so an array of records, say, unfolds level by level. Describe builds a registry
 * of its own for each call, fills it with the app's components and prints the text. The names
 * given to the enum values are part of the output, so changing one changes what readers of the
 * JSON see.
 */
#include "hosts/cli/describe.hpp"

#include <nlohmann/json.hpp>
#include <ostream>

#include "app/components.hpp"
#include "app/state/catalogue.hpp"
#include "engine/core/registry.hpp"

namespace cli {

namespace {

using nlohmann::json;

// There is no default label, so a compiler that warns about incomplete enum switches can point at
// a kind added later; until then such a kind comes out as "unknown".
const char* KindName(engine::FieldKind kind) {
  switch (kind) {
    case engine::FieldKind::Bool:
      return "bool";
    case engine::FieldKind::Int:
      return "int";
    case engine::FieldKind::Float:
      return "float";
    case engine::FieldKind::String:
      return "string";
    case engine::FieldKind::ObjectRef:
      return "object";
    case engine::FieldKind::ComponentRef:
      return "component";
    case engine::FieldKind::Asset:
      return "asset";
    case engine::FieldKind::Array:
      return "array";
    case engine::FieldKind::Record:
      return "record";
    case engine::FieldKind::Handlers:
      return "handlers";
    case engine::FieldKind::BoolMap:
      return "boolMap";
  }
  return "unknown";
}

const char* AssetName(engine::AssetKind kind) {
  switch (kind) {
    case engine::AssetKind::AudioClip:
      return "audioClip";
    case engine::AssetKind::Picture:
      return "picture";
    case engine::AssetKind::VideoClip:
      return "videoClip";
    case engine::AssetKind::Template:
      return "template";
    case engine::AssetKind::Model:
      return "model";
  }
  return "unknown";
}

const char* ArgName(engine::ArgKind kind) {
  switch (kind) {
    case engine::ArgKind::None:
      return "none";
    case engine::ArgKind::String:
      return "string";
    case engine::ArgKind::Int:
      return "int";
    case engine::ArgKind::Float:
      return "float";
  }
  return "unknown";
}

// Declared ahead because DescribeField needs it and its own record case calls DescribeField back.
json DescribeType(const engine::TypeDesc& type, const engine::Registry& registry);

json DescribeField(const engine::FieldInfo& field, const engine::Registry& registry) {
  json out = {{"name", field.name}};
  // Merges the type's keys into the field's object instead of nesting them: an int array gives
  // name, kind "array", element {"kind": "int"} and readOnly side by side. DescribeType writes no
  // "name" key, so the field's name survives the merge.
  out.update(DescribeType(*field.type, registry));
  out["readOnly"] = field.readOnly;
  // Written only when true, so a reader must take a missing key as false.
  if (field.classWide) out["classWide"] = true;
  return out;
}

// The kind of a value and what further says what it holds.
json DescribeType(const engine::TypeDesc& type, const engine::Registry& registry) {
  json out = {{"kind", KindName(type.kind)}};
  switch (type.kind) {
    case engine::FieldKind::ComponentRef: {
      // A reference to a base class that no content names is any component.
      const engine::ComponentType* target = registry.Find(type.componentType());
      // Only the target's name is written and its fields are not followed, so two components that
      // refer to each other cannot make this recurse without end. Both branches are json because a
      // string and nullptr share no type.
      out["component"] = target != nullptr ? json(target->name) : json(nullptr);
      break;
    }
    case engine::FieldKind::Asset:
      out["asset"] = AssetName(type.asset);
      break;
    case engine::FieldKind::Array:
      out["element"] = DescribeType(*type.element, registry);
      // An Array type must have its element set, since it is dereferenced unchecked.
      break;
    case engine::FieldKind::Record: {
      json fields = json::array();
      for (const auto& f : type.record()->fields) fields.push_back(DescribeField(f, registry));
      out["fields"] = std::move(fields);
      break;
    }
    // The remaining kinds hold nothing further to describe, so the kind alone is enough.
    default:
      break;
  }
  return out;
}

// The exercise facts that content is built around, as the app's catalogue holds them: the
// scene generator builds from these instead of keeping copies.
json DescribeCatalogue() {
  namespace cat = app::catalogue;
  json exercises = json::array();
  // Screen and audio belong to the category, so exercises of one category repeat the same two
  // values.
  for (const cat::HomeExercise& e : cat::kHomeExercises) {
    exercises.push_back({{"id", e.id},
                         {"screen", cat::HomeCategoryOf(e.category).screen},
                         {"audio", cat::HomeCategoryOf(e.category).audio},
                         {"unlockKey", e.unlockKey},
                         {"parameter", e.parameter},
                         {"clipField", e.clipField}});
  }
  json machines = json::array();
  for (const cat::Machine& m : cat::kMachines)
    machines.push_back({{"id", m.id}, {"screen", m.screen}});
  return {{"exercises", std::move(exercises)}, {"machines", std::move(machines)}};
}

}  // namespace

std::string DescribeRegistry(const engine::Registry& registry) {
  json types = json::array();
  for (const auto& [name, type] : registry.All()) {
    json fields = json::array();
    for (const auto& f : type->fields) fields.push_back(DescribeField(f, registry));
    json methods = json::array();
    for (const auto& m : type->methods)
      methods.push_back({{"name", m.name}, {"argument", ArgName(m.arg)}});
    types.push_back(
        {{"name", name}, {"fields", std::move(fields)}, {"methods", std::move(methods)}});
  }
  // Indents by one space, which puts each value on its own line. Types keep the order in which the
  // registry lists them.
  return json{{"types", std::move(types)}, {"catalogue", DescribeCatalogue()}}.dump(1);
}

int Describe(std::ostream& out) {
  engine::Registry registry;
  app::RegisterAppComponents(registry);
  out << DescribeRegistry(registry) << std::endl;
  // The endl above has already flushed, so a write that fails only on reaching its target still
  // gives exit code 1.
  return out ? 0 : 1;
}

}  // namespace cli
