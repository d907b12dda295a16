/*
 * Stores component types under both name and C++ class, and uses their field descriptions to label
 * reference handles. Insert gives ownership of a type to the name map, while the class map holds a
 * plain pointer to the same type. NameReferences finds a component's type by its class, then walks
 * its fields, descending into arrays and records until it reaches handles.
 */
#include "engine/core/registry.hpp"

#include "engine/core/runtime.hpp"

namespace engine {

void Registry::AddCommonFields(ComponentType& type) {
  // The accessor gets a void pointer, so callers must pass the address as a Component*, not as a
  // derived class, for this cast to hold.
  type.fields.push_back({"enabled", &Describe<bool>(), false, [](void* self, Runtime*) -> void* {
                           return &static_cast<Component*>(self)->enabled_;
                         }});
}

ComponentType& Registry::Insert(std::unique_ptr<ComponentType> type) {
  // Both checks come before either map changes, so a refused type leaves the registry as it was.
  if (byName_.count(type->name) != 0) {
    throw RegistryError("component type \"" + type->name +
                        "\" is registered twice: every type needs a name of its own");
  }
  if (const ComponentType* other = Find(type->type)) {
    throw RegistryError("component type \"" + type->name + "\" is the class registered as \"" +
                        other->name + "\": each name needs a class of its own");
  }
  ComponentType& stored = *type;
  byType_[stored.type] = &stored;
  byName_[stored.name] = std::move(type);
  return stored;
}

const ComponentType* Registry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* Registry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

namespace {

// Builds the name on the way down: a handle `target` in the second record of array `slots` becomes
// `slots[1].target`.
void NameField(const TypeDesc& type, void* address, const Component& owner,
               const std::string& name) {
  switch (type.kind) {
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
      static_cast<RefBase*>(address)->Name(&owner, name);
      break;
    case FieldKind::Array:
      if (type.element->kind == FieldKind::ObjectRef ||
          type.element->kind == FieldKind::ComponentRef ||
          type.element->kind == FieldKind::Record) {
        const std::size_t n = type.size(address);
        for (std::size_t i = 0; i < n; ++i) {
          NameField(*type.element, type.at(address, i), owner,
                    name + "[" + std::to_string(i) + "]");
        }
      }
      break;
    case FieldKind::Record:
      for (const auto& f : type.record()->fields) {
        // Records hold no class-wide fields, so no runtime is needed to reach them.
        NameField(*f.type, f.address(address, nullptr), owner, name + "." + f.name);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void NameReferences(Component& component, Runtime& runtime) {
  // typeid yields the most derived class here; a component of an unregistered class keeps its
  // handles unnamed.
  if (const ComponentType* type = runtime.GetRegistry().Find(std::type_index(typeid(component)))) {
    NameReferences(component, *type, runtime);
  }
}

void NameReferences(Component& component, const ComponentType& type, Runtime& runtime) {
  for (const auto& f : type.fields) {
    if (f.classWide) continue;
    NameField(*f.type, f.address(&component, &runtime), component, f.name);
  }
}

}  // namespace engine
