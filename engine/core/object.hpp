#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class Component;
class Object;
class Runtime;
class Scene;
struct ComponentType;

// Thrown when code reaches through a reference that is empty or whose target was destroyed.
// Every dispatch boundary of the runtime catches it and logs one line.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A checked handle to an object or a component. It reads as empty when nothing was set or
// when its target's object has been destroyed; reaching through it then throws.
class RefBase {
 public:
  RefBase() = default;
  RefBase(const RefBase& other) = default;
  // Takes the other's target but keeps this handle's own name for messages.
  RefBase& operator=(const RefBase& other) {
    if (this == &other) return *this;
    life_ = other.life_;
    object_ = other.object_;
    component_ = other.component_;
    return *this;
  }

  // True when the target exists and its object has not been destroyed.
  bool IsSet() const {
    // The weak handle only says whether the object still exists; it is never locked, since
    // only the frame thread creates and frees objects.
    return object_ != nullptr && !life_.expired() && !Destroyed(*object_) &&
           (component_ == nullptr || !Destroyed(*component_));
  }
  explicit operator bool() const { return IsSet(); }
  // The target's object, or nullptr when empty (never throws).
  Object* ObjectOrNull() const { return IsSet() ? object_ : nullptr; }
  // The target component (nullptr for object handles or when empty; never throws).
  Component* ComponentOrNull() const { return IsSet() ? component_ : nullptr; }
  // Makes the handle empty.
  void Reset() {
    life_.reset();
    object_ = nullptr;
    component_ = nullptr;
  }
  // Names the handle after the field that holds it, for the message when it is found empty.
  void Name(const Component* owner, std::string field) {
    owner_ = owner;
    field_ = std::move(field);
  }

  // Points the handle at an object (nullptr empties it).
  void SetObject(Object* object);
  // Points the handle at a component (nullptr empties it).
  void SetComponent(Component* component);

  friend bool operator==(const RefBase& a, const RefBase& b) {
    return a.ObjectOrNull() == b.ObjectOrNull() && a.ComponentOrNull() == b.ComponentOrNull();
  }

 protected:
  [[noreturn]] void ThrowMissing() const;

 private:
  static bool Destroyed(const Object& object);
  static bool Destroyed(const Component& component);

  std::weak_ptr<Object> life_;  // expires when the object is freed
  Object* object_ = nullptr;    // the same object, reached without the weak handle
  Component* component_ = nullptr;
  const Component* owner_ = nullptr;
  std::string field_;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(T* target) { Assign(target); }  // NOLINT: a raw pointer converts like in the app's code
  Ref& operator=(T* target) {
    Assign(target);
    return *this;
  }

  // The target; throws MissingReference when empty.
  T* Get() const {
    if (!IsSet()) ThrowMissing();
    return Target();
  }
  // The target, or nullptr when empty.
  T* TryGet() const { return IsSet() ? Target() : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }

 private:
  void Assign(T* target) {
    if constexpr (std::is_same_v<T, Object>) {
      SetObject(target);
    } else {
      SetComponent(target);
    }
  }
  T* Target() const {
    if constexpr (std::is_same_v<T, Object>) {
      return ObjectOrNull();
    } else {
      return static_cast<T*>(ComponentOrNull());
    }
  }
};

// The base of every component. Hooks are called by the runtime's dispatcher only, which owns
// their order; each has an empty default.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // The object this component is attached to.
  Object& GetObject() const { return *object_; }
  // The runtime that runs this component.
  Runtime& GetRuntime() const;
  // The registered type name (or the C++ class name for an unregistered type).
  std::string_view TypeName() const;

  bool Enabled() const { return enabled_; }
  // Enables or disables the component; OnEnable/OnDisable follow when its object is active.
  void SetEnabled(bool enabled);
  // True when enabled and its object is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Asks for OnFrame again after SleepFrames: the component gets it from the next frame on (in
  // this frame's walk too when the walk has not reached it yet). Nothing when awake; safe during
  // OnFrame calls. Anyone may wake a component (the worst it costs is a frame with nothing to
  // do); only the component itself goes to sleep.
  void WakeFrames();

  // The field behind `enabled` in content; only the runtime and the registry touch it.
  bool enabled_ = true;

 protected:
  // Sets `field`, a field that front ends show, to `value`; when that changes it, tells the
  // runtime that what its object shows changed (Object::ShowChange). True when it changed.
  template <class T, class V>
  bool SetShown(T& field, V&& value) {
    if (field == value) return false;
    field = std::forward<V>(value);
    ShowChange();
    return true;
  }
  // Tells the runtime that what this component's object shows changed; nothing while the
  // component is not attached.
  void ShowChange() const;
  // The object it is attached to, or nullptr before it is.
  Object* AttachedObject() const { return object_; }
  // Stops asking for OnFrame: no OnFrame reaches the component until WakeFrames, and it leaves
  // the frame list at the next sweep. For a component whose reason to poll has gone (a stopped
  // timer); nothing when already asleep.
  void SleepFrames();

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnFirstFrame() {}
  // Components that do not override this leave the frame list after the first call.
  virtual void OnFrame() { wantsFrame_ = false; }
  virtual void OnDestroy() {}

 private:
  friend class Runtime;
  friend class Object;
  friend class RefBase;

  Object* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  std::uint64_t serial_ = 0;  // creation order
  bool created_ = false;      // OnCreate ran
  bool live_ = false;         // OnEnable ran without a matching OnDisable
  bool started_ = false;      // OnFirstFrame ran
  bool queuedStart_ = false;
  bool wantsFrame_ = true;
  bool inFrameList_ = false;  // in the runtime's frame list (left by the next sweep when off)
  bool destroyed_ = false;
};

// A thing in a scene: a name, a tag, an active flag, a place in a hierarchy, a world pose and
// an ordered list of components.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object(Runtime& runtime, std::string name);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& Name() const { return name_; }
  // Renames the object; the paths of everything under it change with it.
  void SetName(std::string name);
  const std::string& Tag() const { return tag_; }
  // Sets the tag; lookups by tag see it at once.
  void SetTag(std::string tag);

  // The object's own flag.
  bool ActiveSelf() const { return activeSelf_; }
  // True when the object and all its ancestors are active.
  bool ActiveInHierarchy() const;
  // Sets the object's own flag; components below that change state get OnEnable/OnDisable.
  void SetActive(bool active);

  Vec3 Position() const { return position_; }
  void SetPosition(Vec3 position) { SetPositionAndRotation(position, rotation_); }
  Quat Rotation() const { return rotation_; }
  void SetRotation(Quat rotation) { SetPositionAndRotation(position_, rotation); }
  void SetPositionAndRotation(Vec3 position, Quat rotation);
  // Turns the object about its own up axis by `degrees`.
  void RotateAboutUp(float degrees);

  // Tells the runtime that what front ends show of this object changed (the setters of what
  // they show call it; see Runtime::TakeShownChanges).
  void ShowChange();
  // As ShowChange, for this object and every object under it: what they show of an ancestor
  // (its name in their paths, its rectangle) changed.
  void ShowChangeBelow();

  Object* Parent() const { return parent_; }
  const std::vector<std::shared_ptr<Object>>& Children() const { return children_; }
  // The first direct child named `name`, or nullptr.
  Object* Child(std::string_view name) const;
  // Names from the root joined by "/".
  std::string Path() const;
  // The scene the object belongs to; nullptr once it is kept across scene changes.
  Scene* GetScene() const;
  Runtime& GetRuntime() const { return runtime_; }
  bool IsDestroyed() const { return destroyed_; }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // The first component of kind T on this object itself, or nullptr.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    }
    return nullptr;
  }
  // Adds a new component; on an active object outside a scene build it is created and enabled
  // at once.
  template <class T>
  T& AddComponent() {
    return static_cast<T&>(Attach(std::make_unique<T>(), std::type_index(typeid(T))));
  }
  // Adds a component made by the registry for `type`.
  Component& AddComponent(const ComponentType& type);

 private:
  friend class Runtime;
  friend class Scene;
  Component& Attach(std::unique_ptr<Component> component, std::type_index type);

  Runtime& runtime_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  Vec3 position_;
  Quat rotation_;
  std::uint64_t shownMark_ = 0;  // the runtime's list of shown changes it is in (see ShowChange)
  Object* parent_ = nullptr;
  Scene* scene_ = nullptr;  // for roots and children alike; nullptr in the kept set
  std::vector<std::shared_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

inline bool RefBase::Destroyed(const Object& object) { return object.IsDestroyed(); }
inline bool RefBase::Destroyed(const Component& component) { return component.destroyed_; }

}  // namespace engine
