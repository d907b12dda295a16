#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "engine/core/object.hpp"
#include "engine/core/type_descriptors.hpp"

namespace engine {

// A registration that would replace another: the same name, or the same class, twice.
class RegistryError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Every component type the content may name, with its fields and methods.
class Registry {
 public:
  // An empty registry: each library registers its own types into it.
  Registry() = default;

  // Registers T under `name` and runs T::Reflect on it when T has one. A name or a class that
  // is registered already is refused with RegistryError. A Reflect that T declares or inherits
  // must take TypeInfo<T>& (a base may declare `template <class T> static void Reflect(
  // TypeInfo<T>&)` for its derived classes); any other signature does not compile.
  template <class T>
  TypeInfo<T> Add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "a registered type is a component");
    auto type = std::make_unique<ComponentType>();
    type->name = std::move(name);
    type->type = typeid(T);
    type->create = [] { return std::make_unique<T>(); };
    AddCommonFields(*type);
    TypeInfo<T> info(*type);
    if constexpr (requires(TypeInfo<T> & t) { T::Reflect(t); }) {
      T::Reflect(info);
    } else {
      static_assert(!detail::HasPlainReflect<T>,
                    "this component's Reflect does not take engine::TypeInfo<T>& for the "
                    "registered class T: declare `static void Reflect(engine::TypeInfo<T>&)`, "
                    "or a template over T in a shared base");
    }
    ComponentType& stored = Insert(std::move(type));
    return TypeInfo<T>(stored);
  }

  // The type registered under `name`, or nullptr.
  const ComponentType* Find(std::string_view name) const;
  // The type registered for a C++ class, or nullptr.
  const ComponentType* Find(std::type_index type) const;
  // Every registered type, by name.
  const std::map<std::string, std::unique_ptr<ComponentType>, std::less<>>& All() const {
    return byName_;
  }

 private:
  static void AddCommonFields(ComponentType& type);
  ComponentType& Insert(std::unique_ptr<ComponentType> type);

  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
  std::map<std::type_index, const ComponentType*> byType_;
};

// Names every reference field of `component` after its field, for the message when it is
// found empty; call again after an array of references has grown.
void NameReferences(Component& component, Runtime& runtime);
// The same for a component known to be of `type`.
void NameReferences(Component& component, const ComponentType& type, Runtime& runtime);

}  // namespace engine
