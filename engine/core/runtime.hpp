#pragma once

#include <cassert>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/time.hpp"

namespace engine {

// A list of handlers that the runtime calls, each inside its own dispatch.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Adds a handler on behalf of `owner` (named in error lines); returns its id.
  int Subscribe(const Component* owner, std::string what, Handler handler) {
    handlers_.push_back({++lastId_, owner, std::move(what), std::move(handler)});
    return lastId_;
  }
  // Removes the handler with `id`; an unknown id does nothing.
  void Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
  }
  std::size_t Count() const { return handlers_.size(); }

 private:
  friend class Runtime;
  struct Entry {
    int id;
    const Component* owner;
    std::string what;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  int lastId_ = 0;
};

// Runs objects and components: the frame loop, scenes, destruction, routines, the store, the
// log and the class-wide values of the app. Everything runs on the calling thread.
class Runtime {
 public:
  Runtime(const Registry& registry, std::unique_ptr<Prefs> prefs);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Destroys every object (OnDisable, OnDestroy) and commits the store.
  ~Runtime();  // NOLINT(bugprone-exception-escape): see the definition

  Log& GetLog() { return log_; }
  Prefs& GetPrefs() { return *prefs_; }
  const Registry& GetRegistry() const { return registry_; }
  const Time& GetTime() const { return time_; }
  void SetSceneSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }
  SceneSource* GetSceneSource() const { return source_.get(); }

  // One frame of `dt` seconds: clocks, first-frame hooks, OnFrame, routines, due
  // destructions, store commit, pending scene load. Inline up to the steps, which are entered
  // only when one of them has something to do.
  void Tick(float dt) {
    // Not a number, negative or infinite: no time passes.
    if (!(dt >= 0) || dt > std::numeric_limits<float>::max()) dt = 0;
    // The sums are kept in double and shown as float, so a long session does not drift.
    elapsed_ += dt;
    if (elapsed_ >= nextFixedAt_) {
      fixedSteps_ += 1;
      nextFixedAt_ = (fixedSteps_ + 1) * kFixedStepSeconds;
      if (elapsed_ >= nextFixedAt_) SettleFixedClock();
      time_.fixedTime = ShownAsFloat(fixedSteps_ * kFixedStepSeconds);
    }
    // Frames of one length are the common case: the store is skipped when nothing changes.
    if (time_.deltaTime != dt) time_.deltaTime = dt;
    time_.time = ShownAsFloat(elapsed_);
    ++time_.frameCount;
    assert(stepsDue_ || !StepsHaveWork());
    if (stepsDue_ || prefs_->HasDirty()) RunFrameSteps();
  }
  // An input between frames (a press, a touch, typed text): runs `input` inside a dispatch
  // named `what`, then commits the store and applies a scene load it asked for.
  void Input(std::string_view what, const std::function<void()>& input);

  // Asks for `name` to replace all loaded scenes (or join them, additively) once the current
  // operation returns; the last request wins. A name that is not a scene logs an error.
  void LoadScene(std::string name, LoadMode mode = LoadMode::Single);
  // Applies the requested loads now; hosts call it for the first scene.
  void ApplyPendingLoads();
  // Loads `name` in place of every loaded scene now, between frames (a host's first scene),
  // with the loads it asks for while starting: "" once it loaded, else why not (logged too).
  std::string LoadSceneNow(std::string name);
  Scene* ActiveScene() const { return active_; }
  const std::vector<std::shared_ptr<Scene>>& LoadedScenes() const { return scenes_; }
  Event<Scene&, LoadMode> sceneLoaded;
  Event<Scene&> sceneUnloaded;

  // Creates an object in the scene being built, else in the active scene (under `parent` when
  // given). Components added to it later are created at once when it is active.
  Object& CreateObject(std::string name, Object* parent = nullptr);
  // Creates an instance of a template at a world pose, with no parent; nullptr (and an error
  // line) when the template cannot be built.
  Object* Instantiate(const Template& templ, Vec3 position, Quat rotation);
  // Keeps the root of `object` across scene changes.
  void Keep(Object& object);
  const std::vector<std::shared_ptr<Object>>& KeptObjects() const { return kept_; }
  // Destroys at the end of the current frame.
  void Destroy(Object& object);
  // Destroys once `seconds` of running time have passed (0: at the end of the current frame).
  void Destroy(Object& object, float seconds);
  // Destroys at once, hooks included; later hooks of its components never run.
  void DestroyNow(Object& object);

  // The first active object named `name`, or whose path ends with `name` when it holds "/";
  // nullptr when none.
  Object* Find(std::string_view name) const;
  // The first active object bearing `tag`, or nullptr.
  Object* FindWithTag(std::string_view tag) const;
  // The first component of kind T on an active object, or nullptr.
  template <class T>
  T* FindObjectOfType() const {
    Lookup& cached = LookupOf(SlotOf<T>());
    if (cached.version != structure_) {
      T* found = nullptr;
      ForEachObject([&](Object& o) {
        if (!found && o.ActiveInHierarchy()) found = o.GetComponent<T>();
        return found == nullptr;
      });
      cached = {structure_, found};
    }
    return static_cast<T*>(cached.found);
  }
  // The object at `path` (names from a root joined by "/"), searched in the loaded scenes and
  // then the kept set, inactive objects included; nullptr when none.
  Object* FindPath(std::string_view path) const;
  // How many live objects match `path`.
  int CountPath(std::string_view path) const;
  // Calls `visit` for every live object in load order until it returns false.
  void ForEachObject(const std::function<bool(Object&)>& visit) const;

  // The runtime's one S, created on first use: class-wide values and services live here.
  template <class S>
  S& Shared() {
    const std::size_t slot = SlotOf<S>();
    if (slot >= shared_.size() || !shared_[slot]) [[unlikely]] {
      MakeShared(slot, std::make_shared<S>());
    }
    return *static_cast<S*>(shared_[slot].get());
  }

  // Moves on with every change to what the lookups over the scenes can see: an object created
  // or destroyed, a component attached, enabled or disabled, SetActive, a tag, Keep, a scene
  // loaded or unloaded. A lookup's answer holds while this stays where it was.
  std::uint64_t StructureVersion() const { return structure_; }
  // Moves on with every frame whose steps ran (a hook, a routine, a destruction, a commit, a
  // load) and every input. While it and StructureVersion stay where they were, no code of the
  // app ran, so nothing the app shows changed: only the clocks moved on.
  std::uint64_t WorkVersion() const { return work_; }
  // What front ends show that changed since the last TakeShownChanges.
  struct ShownChanges {
    // Look at every object again: a scene was loaded or unloaded, a root was kept across scene
    // changes (which moves it in load order), more objects changed than the list keeps, or
    // nothing was taken before.
    bool all = false;
    // The objects whose shown state changed, each once, in the order they first changed: what
    // front ends draw of them and their components (texts, pictures, buttons, fields,
    // rectangles, players, models, poses, paths; their setters report through
    // Object::ShowChange), and whether they show at all: a component attached (which marks the
    // objects below too: they take their ancestors' rectangles), switched on or off (also by
    // switching an object on or off or destroying it: every object below whose components
    // change is listed), an object destroyed, a parent whose child was taken away. Expired
    // handles are objects freed since.
    std::vector<std::weak_ptr<Object>> objects;
  };
  ShownChanges TakeShownChanges();
  // Adds `object` to the list TakeShownChanges hands out (Object::ShowChange calls it).
  void ShowChange(Object& object);

  // Whether a frame has anything to do besides moving the clocks on: a hook to run, a routine,
  // a destruction, a sweep, a load or a write to commit. When not, frames can wait for an input.
  bool FramesHaveWork() const { return stepsDue_ || prefs_->HasDirty(); }

  // Starts a routine for `owner`: it runs at once up to its first suspension and ends when the
  // owner's object is destroyed.
  void StartRoutine(Component& owner, Routine routine);
  // Awaitable: resumes the routine on the next frame.
  NextFrameAwaiter NextFrame() { return {&time_.frameCount}; }
  std::size_t RoutineCount() const { return routines_.size(); }

  // Runs `call` as one dispatch on behalf of `component`: an exception it throws becomes one
  // "error: " line naming the component and `what`, and the caller goes on. Returns false
  // when it failed.
  template <class F>
  bool Dispatch(const Component* component, std::string_view what, F&& call) {
    ++walkDepth_;
    bool ok = true;
    try {
      call();
    } catch (...) {
      ok = false;
      ReportFailure(component, what, std::current_exception());
    }
    --walkDepth_;
    return ok;
  }

 private:
  friend class Object;
  friend class Component;
  struct RunningRoutine {
    Component* owner;
    Routine::Handle handle;
    bool running = false;
    bool cancelled = false;
  };
  struct DelayedDestroy {
    std::weak_ptr<Object> object;
    float due;
  };
  struct LoadRequest {
    std::string name;
    LoadMode mode;
  };

  struct Lookup {
    std::uint64_t version = ~std::uint64_t{0};
    void* found = nullptr;
  };

  // A small number of its own for each type that Shared or FindObjectOfType is asked for.
  static std::size_t NextSlot();
  template <class S>
  static std::size_t SlotOf() {
    static const std::size_t slot = NextSlot();
    return slot;
  }
  void MakeShared(std::size_t slot, std::shared_ptr<void> value);
  Lookup& LookupOf(std::size_t slot) const;
  void Restructured() { ++structure_; }
  // Makes the next TakeShownChanges say `all`; nothing is listed until then.
  void ShowEverything();

  void ReportFailure(const Component* component, std::string_view what, std::exception_ptr error);
  // Hook plumbing, each inside a dispatch.
  void CreateComponent(Component& c);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void Attached(Component& c);
  void PropagateActive(Object& object, bool active);
  void ActivateTree(Object& object);
  static constexpr double kFixedStepSeconds = 0.02;  // Time::kFixedStep, counted in double
  // A double shown as float, saturating rather than leaving float's range.
  static float ShownAsFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(value < kMax ? value : kMax);
  }
  void SettleFixedClock();
  // Whether a frame step other than the commit has something to do.
  bool StepsHaveWork() const {
    return (!startQueue_.empty() && readyEpoch_ != idleEpoch_) || !frameList_.empty() ||
           !routines_.empty() || !endOfFrame_.empty() || !delayed_.empty() || sweepDue_ ||
           !pendingLoads_.empty();
  }
  void RunFrameSteps();
  void RunFirstFrames();
  void JoinFrames(Component& c);
  // A component in the frame list stopped wanting frames: the next sweep takes it off.
  void LeaveFrames() { sweepDue_ = stepsDue_ = true; }
  void RunFrames();
  void ResumeRoutines();
  void Resume(RunningRoutine& routine);
  void RunDueDestructions();
  void Commit();
  // "" once the scene loaded, else why not.
  std::string ApplyLoad(const LoadRequest& request);
  // Builds a plan's objects into `scene` with hooks held back; returns the roots it made.
  std::vector<std::shared_ptr<Object>> Build(const ScenePlan& plan, Scene* scene);
  void UnloadAll();
  void DestroyTree(Object& object);
  void Detach(Object& object);
  void Cleanup();
  std::vector<std::shared_ptr<Object>>* SiblingsOf(Object& object);

  const Registry& registry_;
  std::unique_ptr<Prefs> prefs_;
  std::shared_ptr<SceneSource> source_;
  Log log_;
  Time time_;
  // (fixedSteps_ + 1) steps in seconds. Not beside fixedSteps_: the two would be stored as one
  // 16-byte write that the next frame's read of this one cannot be forwarded from.
  double nextFixedAt_ = kFixedStepSeconds;
  double elapsed_ = 0;     // running time, summed in double
  double fixedSteps_ = 0;  // whole fixed steps so far
  std::vector<std::shared_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene* building_ = nullptr;  // the scene whose objects are being created from a plan
  int buildDepth_ = 0;         // hooks wait while a plan is being built
  std::vector<std::shared_ptr<Object>> builtRoots_;
  int nextSceneHandle_ = 0;
  std::vector<std::shared_ptr<Object>> kept_;
  std::uint64_t nextSerial_ = 0;
  std::vector<Component*> startQueue_;
  // Moves on whenever a queued component may have become ready for its first frame (created or
  // enabled); while it stays at the value of a walk that started nobody, walking again would not.
  std::uint64_t readyEpoch_ = 0;
  std::uint64_t idleEpoch_ = ~std::uint64_t{0};
  std::vector<Component*> frameList_;
  bool frameListGrew_ = false;  // a component joined the frame list during the walk
  std::vector<RunningRoutine> routines_;
  std::vector<std::weak_ptr<Object>> endOfFrame_;
  std::vector<DelayedDestroy> delayed_;
  std::vector<std::shared_ptr<Object>> graveyard_;  // freed when no walk is under way
  std::vector<LoadRequest> pendingLoads_;
  int walkDepth_ = 0;
  bool sweepDue_ = false;  // something was destroyed or is done with: Cleanup has work to do
  // Set by whatever gives a frame step work, cleared once the steps have none left: a frame
  // with nothing to do looks at this and the store only.
  bool stepsDue_ = false;
  bool commitFailing_ = false;
  std::uint64_t structure_ = 0;
  std::uint64_t work_ = 0;
  // Objects whose shown state changed since the last TakeShownChanges; an object is in the
  // list when its shownMark_ is shownEpoch_. Past kShownChangesKept, or while shownAll_, the
  // list stays empty and front ends look at everything.
  static constexpr std::size_t kShownChangesKept = 4096;
  std::vector<std::weak_ptr<Object>> shownChanges_;
  std::uint64_t shownEpoch_ = 1;
  bool shownAll_ = true;
  mutable std::vector<Lookup> lookups_;        // FindObjectOfType's answers, by type
  std::vector<std::shared_ptr<void>> shared_;  // by type
};

template <class S>
S& SharedOf(Runtime& runtime) {
  return runtime.Shared<S>();
}

}  // namespace engine
