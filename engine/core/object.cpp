/*
 * Carries out state changes on the tree of objects and their components, and passes them on to the
 * Runtime. Setters store the new value before they call it, so it sees the new state. Most return
 * early when nothing changes, which spares needless notices. A component needs Attach() to give it
 * its object before it can reach the runtime, and references bind only to targets not yet
 * destroyed.
 */
#include "engine/core/object.hpp"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace engine {

namespace {

// Drops the namespaces, so "engine::Button" gives "Button"; if demangling fails, the raw name is
// used.
std::string ClassName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace

void RefBase::SetObject(Object* object) {
  component_ = nullptr;
  if (object && !object->IsDestroyed()) {
    life_ = object->weak_from_this();
    object_ = object;
  } else {
    life_.reset();
    object_ = nullptr;
  }
}

// Watches the life of the object, since the component is owned by it and has no shared count of
// its own.
void RefBase::SetComponent(Component* component) {
  if (component && !component->destroyed_ && !component->GetObject().IsDestroyed()) {
    life_ = component->GetObject().weak_from_this();
    object_ = &component->GetObject();
    component_ = component;
  } else {
    Reset();
  }
}

// The owner is tested first because the fuller message reads its type and path.
void RefBase::ThrowMissing() const {
  if (owner_ == nullptr)
    throw MissingReference("a reference that was never set or whose target was destroyed");
  throw MissingReference(std::string(owner_->TypeName()) + "." + field_ + " on \"" +
                         owner_->GetObject().Path() + "\" is empty");
}

Runtime& Component::GetRuntime() const { return object_->GetRuntime(); }

std::string_view Component::TypeName() const {
  if (type_) return type_->name;
  static thread_local std::string fallback;
  // The returned view lasts only until the next call on this thread that needs the fallback.
  fallback = ClassName(typeid(*this));
  return fallback;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) object_->GetRuntime().Restructured();
  // The flag is already stored; the runtime acts now only if the component is created and its
  // object active.
  if (destroyed_ || !created_ || !object_ || !object_->ActiveInHierarchy()) return;
  Runtime& rt = GetRuntime();
  if (enabled) {
    rt.EnableComponent(*this);
  } else {
    rt.DisableComponent(*this);
  }
}

void Component::ShowChange() const {
  if (object_) object_->ShowChange();
}

void Component::SleepFrames() {
  if (!wantsFrame_) return;
  wantsFrame_ = false;
  // Not attached or not yet started: it simply joins no frame list.
  if (object_ && inFrameList_) GetRuntime().LeaveFrames();
}

void Component::WakeFrames() {
  if (wantsFrame_) return;
  wantsFrame_ = true;
  // Still in the list (the sweep has not run) keeps its place; not started or switched off, it
  // joins when it starts or is switched back on.
  if (object_ && started_ && live_ && !destroyed_ && !inFrameList_) GetRuntime().JoinFrames(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_->ActiveInHierarchy();
}

Object::Object(Runtime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)) {}

Object::~Object() = default;

void Object::SetTag(std::string tag) {
  tag_ = std::move(tag);
  runtime_.Restructured();
}

bool Object::ActiveInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_) {
    if (!o->activeSelf_) return false;
  }
  return !destroyed_;
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  const bool before = ActiveInHierarchy();
  activeSelf_ = active;
  runtime_.Restructured();
  // Under an inactive parent both readings are false, so nothing is propagated.
  const bool after = ActiveInHierarchy();
  if (before != after) runtime_.PropagateActive(*this, after);
}

void Object::SetName(std::string name) {
  if (name_ == name) return;
  name_ = std::move(name);
  // Paths contain the names of all ancestors, so everything below changes as well.
  ShowChangeBelow();
}

void Object::SetPositionAndRotation(Vec3 position, Quat rotation) {
  if (position_ == position && rotation_ == rotation) return;
  position_ = position;
  rotation_ = rotation;
  ShowChange();
}

void Object::RotateAboutUp(float degrees) {
  // Multiplied on the right, the turn is about the object's own up axis, not the world's.
  SetRotation(rotation_ * AngleAxis(degrees, {0, 1, 0}));
}

void Object::ShowChange() { runtime_.ShowChange(*this); }

void Object::ShowChangeBelow() {
  ShowChange();
  for (const auto& child : children_) child->ShowChangeBelow();
}

Object* Object::Child(std::string_view name) const {
  for (const auto& c : children_) {
    // Skipping destroyed children lets a live one of the same name be found.
    if (c->name_ == name && !c->destroyed_) return c.get();
  }
  return nullptr;
}

std::string Object::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

Scene* Object::GetScene() const {
  const Object* root = this;
  while (root->parent_) root = root->parent_;
  return root->scene_;
}

Component& Object::AddComponent(const ComponentType& type) {
  auto component = type.create();
  // Set before Attach(), which then needs no registry lookup.
  component->type_ = &type;
  return Attach(std::move(component), type.type);
}

Component& Object::Attach(std::unique_ptr<Component> component, std::type_index type) {
  Component& c = *component;
  c.object_ = this;
  if (!c.type_) c.type_ = runtime_.GetRegistry().Find(type);
  components_.push_back(std::move(component));
  // Comes last, so the runtime gets a component with its object set and already in the list.
  runtime_.Attached(c);
  return c;
}

}  // namespace engine
