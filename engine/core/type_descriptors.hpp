#pragma once

// What the runtime knows of a component type without knowing the type: its fields (with a
// description of each field's C++ type), its methods, and the fluent builders that describe them.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/asset_handle.hpp"
#include "engine/core/event_list.hpp"
#include "engine/core/object.hpp"

namespace engine {

class Runtime;
struct RecordInfo;

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  ObjectRef,
  ComponentRef,
  Asset,
  Array,
  Record,
  Handlers,  // an EventList: handlers bound in content
  BoolMap,   // named booleans, such as an animator's parameters
};

// How a field's C++ type is read and written without knowing it: one constant per type.
struct TypeDesc {
  FieldKind kind;
  std::string_view name;  // for messages: "bool", "string", "array", ...
  // ComponentRef: whether a component is of the referenced kind, and that kind.
  bool (*accepts)(const Component&) = nullptr;
  std::type_index (*componentType)() = nullptr;
  // Asset
  AssetKind asset = AssetKind::Picture;
  // Array
  const TypeDesc* element = nullptr;
  std::size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, std::size_t) = nullptr;
  void* (*at)(void*, std::size_t) = nullptr;
  // Record
  const RecordInfo* (*record)() = nullptr;
};

// A bindable field: a name and where it lives in an instance (or, for class-wide values, in
// the runtime's storage).
struct FieldInfo {
  std::string name;
  const TypeDesc* type = nullptr;
  bool classWide = false;
  std::function<void*(void* self, Runtime* runtime)> address;
  // State the component keeps to itself: scripts may read it, content may not set it.
  bool readOnly = false;
};

struct RecordInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  // The field named `name`, or nullptr.
  const FieldInfo* Find(std::string_view name) const;
};

using MethodArg = std::variant<std::monostate, std::string, int, float>;
enum class ArgKind { None, String, Int, Float };

// A bindable operation: takes no argument or one string, int or float.
struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const MethodArg&)> call;
  // The handlers field this operation runs (a button's Click runs "onClick"), or "": lets a
  // check see bindings that come back to where they started.
  std::string fires;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  // The field named `name`, or nullptr.
  const FieldInfo* FindField(std::string_view name) const;
  // The method named `name`, or nullptr.
  const MethodInfo* FindMethod(std::string_view name) const;
};

template <class T>
const TypeDesc& Describe();

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsAsset : std::false_type {};
template <AssetKind K>
struct IsAsset<AssetHandle<K>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};

template <class T>
const RecordInfo* RecordOf();

template <class T>
TypeDesc MakeDesc() {
  if constexpr (std::is_same_v<T, bool>) {
    return {FieldKind::Bool, "bool"};
  } else if constexpr (std::is_same_v<T, int>) {
    return {FieldKind::Int, "int"};
  } else if constexpr (std::is_same_v<T, float>) {
    return {FieldKind::Float, "float"};
  } else if constexpr (std::is_same_v<T, std::string>) {
    return {FieldKind::String, "string"};
  } else if constexpr (std::is_same_v<T, EventList>) {
    return {FieldKind::Handlers, "handlers"};
  } else if constexpr (std::is_same_v<T, std::map<std::string, bool>>) {
    return {FieldKind::BoolMap, "map of booleans"};
  } else if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::Target;
    if constexpr (std::is_same_v<Target, Object>) {
      return {FieldKind::ObjectRef, "object"};
    } else {
      TypeDesc d{FieldKind::ComponentRef, "component"};
      d.accepts = [](const Component& c) { return dynamic_cast<const Target*>(&c) != nullptr; };
      d.componentType = [] { return std::type_index(typeid(Target)); };
      return d;
    }
  } else if constexpr (IsAsset<T>::value) {
    TypeDesc d{FieldKind::Asset, "asset"};
    d.asset = T::kKind;
    return d;
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    TypeDesc d{FieldKind::Array, "array"};
    d.element = &Describe<E>();
    d.size = [](const void* v) { return static_cast<const T*>(v)->size(); };
    d.resize = [](void* v, std::size_t n) { static_cast<T*>(v)->resize(n); };
    d.at = [](void* v, std::size_t i) -> void* { return &(*static_cast<T*>(v))[i]; };
    return d;
  } else {
    static_assert(std::is_class_v<T>, "unsupported field type");
    TypeDesc d{FieldKind::Record, "record"};
    d.record = &RecordOf<T>;
    return d;
  }
}

template <class A>
constexpr ArgKind ArgKindOf() {
  using Arg = std::remove_cvref_t<A>;
  static_assert(
      std::is_same_v<Arg, std::string> || std::is_same_v<Arg, int> || std::is_same_v<Arg, float>,
      "a bindable method takes no argument or one string, int or float");
  return std::is_same_v<Arg, std::string> ? ArgKind::String
         : std::is_same_v<Arg, int>       ? ArgKind::Int
                                          : ArgKind::Float;
}

template <class Method>
struct MethodTraits;
template <class C>
struct MethodTraits<void (C::*)()> {
  using Class = C;
  static constexpr ArgKind kArg = ArgKind::None;
};
template <class C, class A>
struct MethodTraits<void (C::*)(A)> {
  using Class = C;
  using Arg = std::remove_cvref_t<A>;
  static constexpr ArgKind kArg = ArgKindOf<A>();
};

// A callable bound as a method: a function or function object taking the component (a
// reference to T or to one of its bases) and at most one argument.
template <class Signature>
struct CallableSignature;
template <class R, class C>
struct CallableSignature<R (*)(C&)> {
  using Self = C;
  static constexpr ArgKind kArg = ArgKind::None;
};
template <class R, class C, class A>
struct CallableSignature<R (*)(C&, A)> {
  using Self = C;
  using Arg = std::remove_cvref_t<A>;
  static constexpr ArgKind kArg = ArgKindOf<A>();
};
template <class R, class L, class C>
struct CallableSignature<R (L::*)(C&) const> : CallableSignature<R (*)(C&)> {};
template <class R, class L, class C, class A>
struct CallableSignature<R (L::*)(C&, A) const> : CallableSignature<R (*)(C&, A)> {};
template <class R, class L, class C>
struct CallableSignature<R (L::*)(C&)> : CallableSignature<R (*)(C&)> {};
template <class R, class L, class C, class A>
struct CallableSignature<R (L::*)(C&, A)> : CallableSignature<R (*)(C&, A)> {};

template <class F>
struct CallableTraits : CallableSignature<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableTraits<R (*)(A...)> : CallableSignature<R (*)(A...)> {};

// Whether T declares or inherits a single, non-template member named Reflect.
template <class T>
concept HasPlainReflect = requires {
  &T::Reflect;
};

}  // namespace detail

template <class T>
const TypeDesc& Describe() {
  static const TypeDesc desc = detail::MakeDesc<T>();
  return desc;
}

// Fluent registration of one record type (a plain struct of fields): `static void
// Reflect(RecordBuilder<T>&)` on the struct lists them.
template <class T>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordInfo& info) : info_(info) {}
  template <class F>
  RecordBuilder& Field(std::string name, F T::*member) {
    info_.fields.push_back(
        {std::move(name), &Describe<F>(), false,
         [member](void* self, Runtime*) -> void* { return &(static_cast<T*>(self)->*member); }});
    return *this;
  }

 private:
  RecordInfo& info_;
};

// The runtime's own value types as records (x, y, z; x, y, z, w). A value type that cannot hold
// a Reflect of its own declares `void ReflectRecord(RecordBuilder<T>&)` in its namespace.
void ReflectRecord(RecordBuilder<Vec3>& r);
void ReflectRecord(RecordBuilder<Quat>& r);

namespace detail {
template <class T>
const RecordInfo* RecordOf() {
  static const RecordInfo info = [] {
    RecordInfo r;
    RecordBuilder<T> b(r);
    if constexpr (requires { T::Reflect(b); }) {
      T::Reflect(b);
    } else {
      ReflectRecord(b);
    }
    return r;
  }();
  return &info;
}
}  // namespace detail

// The runtime's storage of class-wide values, reached by the struct that holds them.
template <class Shared>
Shared& SharedOf(Runtime& runtime);

// Fluent registration of one component type: fields, class-wide fields and methods.
template <class T>
class TypeInfo {
 public:
  explicit TypeInfo(ComponentType& type) : type_(type) {}

  // A field of each instance.
  template <class F, class C>
  TypeInfo& Field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    type_.fields.push_back(
        {std::move(name), &Describe<F>(), false, [member](void* self, Runtime*) -> void* {
           return &(static_cast<T*>(static_cast<Component*>(self))->*member);
         }});
    return *this;
  }
  // A field reached through `at`, a callable returning a reference into the instance (an
  // element of an array member, say): `[i](T& self) -> bool& { return self.flags[i]; }`.
  // `readOnly`: the component's own state, as ReadOnlyField.
  template <class At>
  TypeInfo& FieldAt(std::string name, At at, bool readOnly = false) {
    using F = std::remove_reference_t<decltype(at(std::declval<T&>()))>;
    type_.fields.push_back({std::move(name), &Describe<F>(), false,
                            [at](void* self, Runtime*) -> void* {
                              return &at(*static_cast<T*>(static_cast<Component*>(self)));
                            },
                            readOnly});
    return *this;
  }
  // A field that is the component's own state: readable by scripts, refused in content.
  template <class F, class C>
  TypeInfo& ReadOnlyField(std::string name, F C::*member) {
    Field(std::move(name), member);
    type_.fields.back().readOnly = true;
    return *this;
  }
  // Marks the method registered last as one that runs the handlers field `handlers`.
  TypeInfo& Fires(std::string handlers) {
    type_.methods.back().fires = std::move(handlers);
    return *this;
  }
  // A class-wide value, kept in the runtime's storage struct `Shared`.
  // Content never sets one; `readOnly` also marks it as the class's own state for readers.
  template <class F, class Shared>
  TypeInfo& ClassField(std::string name, F Shared::*member, bool readOnly = false) {
    type_.fields.push_back({std::move(name), &Describe<F>(), true,
                            [member](void*, Runtime* runtime) -> void* {
                              return &(SharedOf<Shared>(*runtime).*member);
                            },
                            readOnly});
    return *this;
  }
  // A bindable operation: a member function of T (or of a base), or any callable that takes
  // the component first, `[](T& self) {...}` or `[](T& self, std::string arg) {...}`.
  template <class M>
  TypeInfo& Method(std::string name, M method) {
    MethodInfo info{std::move(name), ArgKind::None, {}, {}};
    if constexpr (std::is_member_function_pointer_v<M>) {
      using Traits = detail::MethodTraits<M>;
      static_assert(std::is_base_of_v<typename Traits::Class, T>);
      info.arg = Traits::kArg;
      info.call = [method](Component& c, const MethodArg& arg) {
        T& self = static_cast<T&>(c);
        if constexpr (Traits::kArg == ArgKind::None) {
          (self.*method)();
        } else {
          (self.*method)(std::get<typename Traits::Arg>(arg));
        }
      };
    } else {
      using Traits = detail::CallableTraits<M>;
      static_assert(std::is_base_of_v<std::remove_cv_t<typename Traits::Self>, T>,
                    "a method callable takes the component as its first parameter");
      info.arg = Traits::kArg;
      info.call = [method](Component& c, const MethodArg& arg) {
        T& self = static_cast<T&>(c);
        if constexpr (Traits::kArg == ArgKind::None) {
          method(self);
        } else {
          method(self, std::get<typename Traits::Arg>(arg));
        }
      };
    }
    type_.methods.push_back(std::move(info));
    return *this;
  }

 private:
  ComponentType& type_;
};

}  // namespace engine
