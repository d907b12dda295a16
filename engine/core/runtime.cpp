#include "engine/core/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {

namespace {

// A chain of loads that keep asking for further loads is cut off here.
constexpr int kMaxLoadsPerApply = 32;

}  // namespace

std::size_t Runtime::NextSlot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void Runtime::MakeShared(std::size_t slot, std::shared_ptr<void> value) {
  if (slot >= shared_.size()) shared_.resize(slot + 1);
  shared_[slot] = std::move(value);
}

Runtime::Lookup& Runtime::LookupOf(std::size_t slot) const {
  if (slot >= lookups_.size()) lookups_.resize(slot + 1);
  return lookups_[slot];
}

Runtime::Runtime(const Registry& registry, std::unique_ptr<Prefs> prefs)
    : registry_(registry), prefs_(std::move(prefs)) {}

// Hooks run under Dispatch, which catches what they throw, and the store reports its own
// failures; only running out of memory while shutting down could escape, and that ends the
// program either way.
Runtime::~Runtime() {  // NOLINT(bugprone-exception-escape)
  // Shutting down is not a scene change: nobody is told about unloads.
  pendingLoads_.clear();
  sceneUnloaded.handlers_.clear();
  sceneLoaded.handlers_.clear();
  UnloadAll();
  while (!kept_.empty()) DestroyNow(*kept_.front());
  Cleanup();
  for (auto& r : routines_) r.handle.destroy();
  routines_.clear();
  Commit();
}

void Runtime::ReportFailure(const Component* component, std::string_view what,
                            std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "an unknown exception";
  }
  std::string where = component ? std::string(component->TypeName()) + "::" : std::string();
  std::string on = component ? " on \"" + component->GetObject().Path() + "\"" : std::string();
  log_.Error(where + std::string(what) + "()" + on + ": " + message + "; skipped the rest of it");
}

// ---- hooks ---------------------------------------------------------------------------------

void Runtime::Attached(Component& c) {
  c.serial_ = nextSerial_++;
  Restructured();
  // What shows of the objects below may come from this one's components (their rectangle).
  if (buildDepth_ == 0) c.object_->ShowChangeBelow();
  NameReferences(c, *this);
  if (buildDepth_ == 0 && c.object_->ActiveInHierarchy()) {
    CreateComponent(c);
    // OnCreate may have switched the object off: it is then enabled when it is switched on.
    if (c.enabled_ && !c.destroyed_ && c.object_->ActiveInHierarchy()) EnableComponent(c);
  }
}

void Runtime::CreateComponent(Component& c) {
  if (c.created_ || c.destroyed_) return;
  ++readyEpoch_;
  stepsDue_ = true;
  c.created_ = true;
  c.queuedStart_ = true;
  startQueue_.push_back(&c);
  Dispatch(&c, "OnCreate", [&] { c.OnCreate(); });
}

void Runtime::EnableComponent(Component& c) {
  ++readyEpoch_;  // a queued component of this object may now be able to start
  stepsDue_ = true;
  if (c.live_ || c.destroyed_) return;
  c.live_ = true;
  Restructured();
  ShowChange(*c.object_);
  // Started before and switched off since: it has its place in the frame list again.
  if (c.started_ && c.wantsFrame_ && !c.inFrameList_) JoinFrames(c);
  Dispatch(&c, "OnEnable", [&] { c.OnEnable(); });
}

void Runtime::DisableComponent(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  Restructured();
  ShowChange(*c.object_);
  if (c.inFrameList_) sweepDue_ = stepsDue_ = true;  // the sweep takes it off the frame list
  Dispatch(&c, "OnDisable", [&] { c.OnDisable(); });
}

// Walks the subtree in order; children whose own flag is off were and stay inactive.
void Runtime::PropagateActive(Object& object, bool active) {
  if (buildDepth_ > 0 || object.destroyed_) return;
  for (std::size_t i = 0; i < object.components_.size() && !object.destroyed_; ++i) {
    Component& c = *object.components_[i];
    if (active) {
      CreateComponent(c);
      if (c.enabled_ && object.ActiveInHierarchy()) EnableComponent(c);
    } else {
      DisableComponent(c);
    }
  }
  if (object.children_.empty()) return;
  // Hooks may add or destroy children, so the list as it stands is walked. Plain pointers do:
  // hooks run inside dispatches, and nothing destroyed is freed before the outermost one ends.
  std::vector<Object*> children;
  children.reserve(object.children_.size());
  for (const auto& child : object.children_) children.push_back(child.get());
  for (Object* child : children) {
    if (child->activeSelf_ && !child->destroyed_) PropagateActive(*child, active);
  }
}

void Runtime::ActivateTree(Object& object) {
  if (object.destroyed_ || !object.ActiveInHierarchy()) return;
  PropagateActive(object, true);
}

// ---- the frame -----------------------------------------------------------------------------

// The fixed clock is the largest whole number of steps n with n * step <= running time. A frame
// of up to one step moves it by one (Tick, inline); after a longer one this divides, then
// settles on the exact count in a bounded number of moves, which also ends where a count is too
// large for one step to change it.
void Runtime::SettleFixedClock() {
  double n = fixedSteps_;
  n = std::max(n, std::floor(elapsed_ / kFixedStepSeconds));
  for (int i = 0; i < 4 && (n + 1) * kFixedStepSeconds <= elapsed_ && n + 1 != n; ++i) ++n;
  for (int i = 0; i < 4 && n > 0 && n * kFixedStepSeconds > elapsed_ && n - 1 != n; ++i) --n;
  fixedSteps_ = n;
  nextFixedAt_ = (n + 1) * kFixedStepSeconds;
}

void Runtime::RunFrameSteps() {
  ++work_;
  // Each step is looked at again, as the one before may have given it work.
  if (!startQueue_.empty() && readyEpoch_ != idleEpoch_) RunFirstFrames();
  if (!frameList_.empty()) RunFrames();
  if (!routines_.empty()) ResumeRoutines();
  if (!endOfFrame_.empty() || !delayed_.empty()) RunDueDestructions();
  if (sweepDue_) Cleanup();
  if (prefs_->HasDirty()) Commit();
  if (!pendingLoads_.empty()) ApplyPendingLoads();
  stepsDue_ = StepsHaveWork();
}

void Runtime::Input(std::string_view what, const std::function<void()>& input) {
  ++work_;
  Dispatch(nullptr, what, input);
  Cleanup();
  Commit();
  ApplyPendingLoads();
}

void Runtime::RunFirstFrames() {
  // Components waiting on an inactive object or a disabled flag can only become ready through
  // CreateComponent or EnableComponent, so a queue that has not changed since a walk that
  // started nobody is not walked again.
  if (startQueue_.empty() || readyEpoch_ == idleEpoch_) return;
  const std::uint64_t epoch = readyEpoch_;
  bool startedAny = false;
  // Components created while this runs get their first frame on the next one.
  const std::size_t count = startQueue_.size();
  ++walkDepth_;
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = startQueue_[i];
    if (c->destroyed_ || c->started_ || !c->IsActiveAndEnabled()) continue;
    c->started_ = true;
    startedAny = true;
    Dispatch(c, "OnFirstFrame", [c] { c->OnFirstFrame(); });
    if (c->wantsFrame_ && c->live_ && !c->destroyed_ && !c->inFrameList_) JoinFrames(*c);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (i < count && (c->destroyed_ || c->started_)) {
      c->queuedStart_ = false;
      continue;
    }
    startQueue_[kept++] = c;
  }
  startQueue_.resize(kept);
  --walkDepth_;
  if (!startedAny) idleEpoch_ = epoch;
}

// The frame list holds the started components that want OnFrame and were live when they were
// last looked at, in creation order: one switched off leaves it at the next sweep, and joins it
// again when switched back on.
void Runtime::JoinFrames(Component& c) {
  auto at = frameList_.end();
  while (at != frameList_.begin() && (*(at - 1))->serial_ > c.serial_) --at;
  frameList_.insert(at, &c);
  frameListGrew_ = true;
  c.inFrameList_ = true;
  stepsDue_ = true;
}

void Runtime::RunFrames() {
  ++walkDepth_;
  // Only a call can change the list, and during the walk it can only grow.
  frameListGrew_ = false;
  std::size_t listed = frameList_.size();
  for (std::size_t i = 0; i < listed; ++i) {
    Component* c = frameList_[i];
    // Live is enabled on an object active in the hierarchy, kept by the enable and disable
    // hooks as they run, so no hook needs its object and ancestors looked at here.
    if (!c->live_ || c->destroyed_ || !c->wantsFrame_) continue;
    // Dispatch, less the walk count that this loop already holds.
    try {
      c->OnFrame();
    } catch (...) {
      ReportFailure(c, "OnFrame", std::current_exception());
    }
    if (!c->wantsFrame_) sweepDue_ = stepsDue_ = true;
    // Components that joined during the call ahead of this one moved it up the list.
    if (frameListGrew_) {
      frameListGrew_ = false;
      listed = frameList_.size();
      const auto from = frameList_.begin() + static_cast<std::ptrdiff_t>(i);
      i = static_cast<std::size_t>(std::find(from, frameList_.end(), c) - frameList_.begin());
    }
  }
  --walkDepth_;
}

void Runtime::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle) return;
  if (owner.destroyed_) {
    handle.destroy();
    return;
  }
  routines_.push_back({&owner, handle});
  stepsDue_ = true;
  Resume(routines_.back());
}

void Runtime::Resume(RunningRoutine& routine) {
  // `routines_` may grow while the routine runs, so hold what is needed by value.
  Routine::Handle handle = routine.handle;
  Component* owner = routine.owner;
  const std::size_t index = static_cast<std::size_t>(&routine - routines_.data());
  routines_[index].running = true;
  handle.promise().ready = nullptr;
  Dispatch(owner, "routine", [handle] {
    handle.resume();
    if (handle.done() && handle.promise().error) {
      auto error = std::exchange(handle.promise().error, nullptr);
      std::rethrow_exception(error);
    }
  });
  routines_[index].running = false;
  if (handle.done()) sweepDue_ = stepsDue_ = true;
}

void Runtime::ResumeRoutines() {
  ++walkDepth_;
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RunningRoutine& r = routines_[i];
    if (r.cancelled || r.handle.done()) continue;
    auto& ready = r.handle.promise().ready;
    if (ready && ready()) Resume(r);
  }
  --walkDepth_;
}

void Runtime::RunDueDestructions() {
  if (endOfFrame_.empty() && delayed_.empty()) return;
  auto due = std::move(endOfFrame_);
  endOfFrame_.clear();
  for (auto& weak : due) {
    if (auto o = weak.lock(); o && !o->destroyed_) DestroyNow(*o);
  }
  std::vector<std::shared_ptr<Object>> now;
  std::erase_if(delayed_, [&](const DelayedDestroy& d) {
    auto o = d.object.lock();
    if (!o || o->destroyed_) return true;
    if (d.due > time_.time) return false;
    now.push_back(std::move(o));
    return true;
  });
  for (auto& o : now) {
    if (!o->destroyed_) DestroyNow(*o);
  }
}

void Runtime::Commit() {
  if (!prefs_->HasDirty()) return;
  prefs_->Commit();
}

// ---- objects -------------------------------------------------------------------------------

std::vector<std::shared_ptr<Object>>* Runtime::SiblingsOf(Object& object) {
  if (object.parent_) return &object.parent_->children_;
  if (object.scene_) return &object.scene_->roots_;
  return &kept_;
}

Object& Runtime::CreateObject(std::string name, Object* parent) {
  auto object = std::make_shared<Object>(*this, std::move(name));
  if (parent) {
    object->parent_ = parent;
    object->scene_ = parent->scene_;
    parent->children_.push_back(object);
  } else {
    Scene* scene = building_ ? building_ : active_;
    object->scene_ = scene;
    (scene ? scene->roots_ : kept_).push_back(object);
    if (buildDepth_ > 0) builtRoots_.push_back(object);
  }
  Restructured();
  return *object;
}

Object* Runtime::Instantiate(const Template& templ, Vec3 position, Quat rotation) {
  if (!source_) {
    log_.Error("Runtime::Instantiate(): no content to build template \"" + templ.Name() +
               "\" from; nothing was created");
    return nullptr;
  }
  auto plan = source_->PlanTemplate(templ.Name(), log_);
  if (!plan) return nullptr;
  auto roots = Build(*plan, active_);
  if (roots.empty()) return nullptr;
  Object* root = roots.front().get();
  root->SetPositionAndRotation(position, rotation);
  if (buildDepth_ == 0) ActivateTree(*root);
  return root;
}

std::vector<std::shared_ptr<Object>> Runtime::Build(const ScenePlan& plan, Scene* scene) {
  Scene* savedScene = building_;
  auto savedRoots = std::move(builtRoots_);
  builtRoots_.clear();
  building_ = scene;
  ++buildDepth_;
  plan.Build(*this, nullptr);
  --buildDepth_;
  building_ = savedScene;
  return std::exchange(builtRoots_, std::move(savedRoots));
}

void Runtime::Keep(Object& object) {
  Object* root = &object;
  while (root->parent_) root = root->parent_;
  if (root->destroyed_ || root->scene_ == nullptr) return;
  auto& roots = root->scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == root; });
  if (it == roots.end()) return;
  kept_.push_back(*it);
  roots.erase(it);
  Restructured();
  ShowEverything();
  std::function<void(Object&)> clear = [&](Object& o) {
    o.scene_ = nullptr;
    for (auto& c : o.children_) clear(*c);
  };
  clear(*root);
}

void Runtime::Destroy(Object& object) {
  if (object.destroyed_ || object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  endOfFrame_.push_back(object.weak_from_this());
  stepsDue_ = true;
}

void Runtime::Destroy(Object& object, float seconds) {
  if (!(seconds > 0)) return Destroy(object);
  if (object.destroyed_) return;
  delayed_.push_back({object.weak_from_this(), time_.time + seconds});
  stepsDue_ = true;
}

void Runtime::DestroyNow(Object& object) {
  if (object.destroyed_) return;
  auto keepAlive = object.shared_from_this();
  DestroyTree(object);
  Detach(object);
  graveyard_.push_back(std::move(keepAlive));
  if (walkDepth_ == 0) Cleanup();
}

// Disables and destroys the subtree, parents before children.
void Runtime::DestroyTree(Object& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    DisableComponent(*object.components_[i]);
  }
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.created_ && !c.destroyed_) Dispatch(&c, "OnDestroy", [&] { c.OnDestroy(); });
    c.destroyed_ = true;
    Restructured();
  }
  object.destroyed_ = true;
  Restructured();
  ShowChange(object);
  sweepDue_ = stepsDue_ = true;
  for (auto& r : routines_) {
    if (r.owner->object_ == &object) r.cancelled = true;
  }
  auto children = object.children_;
  for (auto& child : children) DestroyTree(*child);
}

void Runtime::Detach(Object& object) {
  auto* siblings = SiblingsOf(object);
  std::erase_if(*siblings, [&](auto& p) { return p.get() == &object; });
  Restructured();
  // A button shows its first child's text.
  if (object.parent_) ShowChange(*object.parent_);
}

// Drops what destruction left behind once no walk still holds pointers into it.
void Runtime::Cleanup() {
  // Only destruction, a component leaving the frame list (done with frames or switched off) and
  // a finished routine leave work here.
  if (walkDepth_ > 0 || !sweepDue_) return;
  sweepDue_ = false;
  std::erase_if(frameList_, [](Component* c) {
    if (!c->destroyed_ && c->wantsFrame_ && c->live_) return false;
    c->inFrameList_ = false;
    return true;
  });
  std::erase_if(startQueue_, [](Component* c) { return c->destroyed_; });
  std::erase_if(routines_, [](RunningRoutine& r) {
    if (r.running || !(r.cancelled || r.handle.done())) return false;
    r.handle.destroy();
    return true;
  });
  graveyard_.clear();
}

// ---- scenes --------------------------------------------------------------------------------

void Runtime::LoadScene(std::string name, LoadMode mode) {
  if (!source_ || !source_->HasScene(name)) {
    log_.Error("Runtime::LoadScene(): there is no scene named \"" + name +
               "\"; the loaded scenes stay as they are");
    return;
  }
  if (mode == LoadMode::Single) pendingLoads_.clear();
  pendingLoads_.push_back({std::move(name), mode});
  stepsDue_ = true;
}

void Runtime::ApplyPendingLoads() {
  if (!pendingLoads_.empty()) ++work_;
  for (int round = 0; !pendingLoads_.empty(); ++round) {
    if (walkDepth_ > 0) return;
    if (round == kMaxLoadsPerApply) {
      log_.Error(
          "Runtime::ApplyPendingLoads(): scenes kept asking for further loads; stopped at \"" +
          pendingLoads_.back().name + "\"");
      pendingLoads_.clear();
      return;
    }
    auto requests = std::move(pendingLoads_);
    pendingLoads_.clear();
    for (const auto& request : requests) ApplyLoad(request);
    Cleanup();
    Commit();
  }
}

void Runtime::UnloadAll() {
  // Every object that is not kept goes first, then each scene says goodbye while still active.
  for (auto& scene : scenes_) {
    while (!scene->roots_.empty()) DestroyNow(*scene->roots_.front());
  }
  auto unloaded = std::move(scenes_);
  scenes_.clear();
  Restructured();
  ShowEverything();
  for (auto& scene : unloaded) {
    for (auto& h : std::vector(sceneUnloaded.handlers_)) {
      Dispatch(h.owner, h.what, [&] { h.handler(*scene); });
    }
    scene->loaded_ = false;
  }
  active_ = nullptr;
}

std::string Runtime::LoadSceneNow(std::string name) {
  if (walkDepth_ > 0) {
    LoadScene(std::move(name));
    return "a frame is running: the scene loads once it ends";
  }
  if (!source_ || !source_->HasScene(name)) {
    LoadScene(name);  // says so in the log
    return "there is no scene named \"" + name + "\"";
  }
  pendingLoads_.clear();
  std::string why = ApplyLoad({std::move(name), LoadMode::Single});
  Cleanup();
  Commit();
  ApplyPendingLoads();
  return why;
}

std::string Runtime::ApplyLoad(const LoadRequest& request) {
  std::string why;
  auto plan = source_->PlanScene(request.name, log_, why);
  if (!plan) return why.empty() ? "it has errors" : why;
  if (request.mode == LoadMode::Single) UnloadAll();
  auto scene = std::make_shared<Scene>(request.name, ++nextSceneHandle_);
  scenes_.push_back(scene);
  Restructured();
  ShowEverything();
  const auto roots = Build(*plan, scene.get());
  if (request.mode == LoadMode::Single || !active_) active_ = scene.get();
  // A root may destroy itself or be kept while it starts.
  for (const auto& root : roots) ActivateTree(*root);
  for (auto& h : std::vector(sceneLoaded.handlers_)) {
    Dispatch(h.owner, h.what, [&] { h.handler(*scene, request.mode); });
  }
  return {};
}

// ---- finding -------------------------------------------------------------------------------

namespace {

// Visits `o` and then its subtree in order; false once `visit` has asked to stop.
bool Walk(Object& o, const std::function<bool(Object&)>& visit) {
  if (o.IsDestroyed()) return true;
  if (!visit(o)) return false;
  // By index: the visitor may add children.
  for (std::size_t i = 0; i < o.Children().size(); ++i) {
    if (!Walk(*o.Children()[i], visit)) return false;
  }
  return true;
}

}  // namespace

void Runtime::ShowEverything() {
  shownAll_ = true;
  shownChanges_.clear();
}

void Runtime::ShowChange(Object& object) {
  if (shownAll_ || object.shownMark_ == shownEpoch_) return;
  if (shownChanges_.size() == kShownChangesKept) return ShowEverything();
  object.shownMark_ = shownEpoch_;
  shownChanges_.push_back(object.weak_from_this());
}

Runtime::ShownChanges Runtime::TakeShownChanges() {
  ++shownEpoch_;
  return {std::exchange(shownAll_, false), std::exchange(shownChanges_, {})};
}

void Runtime::ForEachObject(const std::function<bool(Object&)>& visit) const {
  for (const auto& scene : scenes_) {
    for (std::size_t i = 0; i < scene->roots_.size(); ++i) {
      if (!Walk(*scene->roots_[i], visit)) return;
    }
  }
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    if (!Walk(*kept_[i], visit)) return;
  }
}

namespace {

// True when the names from `object` up through its parents read `path` ("A/B/C") backwards;
// with `toRoot` the path's first name must also be a root's.
bool MatchesPath(const Object& object, std::string_view path, bool toRoot) {
  const Object* o = &object;
  while (true) {
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (o == nullptr || o->Name() != last) return false;
    if (slash == std::string_view::npos) return !toRoot || o->Parent() == nullptr;
    path = path.substr(0, slash);
    o = o->Parent();
  }
}

// The whole path from a root.
bool PathIs(const Object& object, std::string_view path) { return MatchesPath(object, path, true); }

// The path's last names, from any ancestor.
bool PathEndsWith(const Object& object, std::string_view path) {
  return MatchesPath(object, path, false);
}

}  // namespace

Object* Runtime::Find(std::string_view name) const {
  Object* found = nullptr;
  const bool isPath = name.find('/') != std::string_view::npos;
  ForEachObject([&](Object& o) {
    if (o.ActiveInHierarchy() && (isPath ? PathEndsWith(o, name) : o.Name() == name)) found = &o;
    return found == nullptr;
  });
  return found;
}

Object* Runtime::FindWithTag(std::string_view tag) const {
  Object* found = nullptr;
  ForEachObject([&](Object& o) {
    if (o.ActiveInHierarchy() && o.Tag() == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

Object* Runtime::FindPath(std::string_view path) const {
  Object* found = nullptr;
  ForEachObject([&](Object& o) {
    if (PathIs(o, path)) found = &o;
    return found == nullptr;
  });
  return found;
}

int Runtime::CountPath(std::string_view path) const {
  int count = 0;
  ForEachObject([&](Object& o) {
    if (PathIs(o, path)) ++count;
    return true;
  });
  return count;
}

}  // namespace engine
