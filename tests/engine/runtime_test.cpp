/*
 * Drives a Runtime frame by frame and checks what ran, in which order, and what is left
 * afterwards: component hooks, destruction, scene loads, references, routines and clocks, then the
 * log by itself. Most tests describe a scene as a lambda in a World, load it, call Tick with a
 * chosen frame length, and compare the lines that Counter's hooks wrote. Clearing the log between
 * steps limits a check to the hooks that ran after it.
 */
#include "engine/core/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/ui.hpp"
#include "tests/support/registry.hpp"

namespace {

using engine::Component;
using engine::Object;
using engine::Ref;
using engine::Runtime;
using testing::ElementsAre;

// Writes one log line per hook, so a test can read the order in which they ran.
class Counter : public Component {
 public:
  std::string label = "c";
  bool perFrame = false;
  bool destroySelfOnCreate = false;
  // Left unset by the scenes below, so Touch goes through an empty reference.
  Ref<Object> target;

  void Touch() { target->SetActive(false); }
  static void Reflect(engine::TypeInfo<Counter>& t) {
    t.Field("label", &Counter::label)
        .Field("target", &Counter::target)
        .Method("Touch", &Counter::Touch);
  }

 protected:
  void Say(const std::string& hook) { GetRuntime().GetLog().Write(label + "." + hook); }
  void OnCreate() override {
    Say("OnCreate");
    // The object goes away while its own hook is still running, so nothing after this call may use
    // the component.
    if (destroySelfOnCreate) GetRuntime().DestroyNow(GetObject());
  }
  void OnEnable() override { Say("OnEnable"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnFirstFrame() override { Say("OnFirstFrame"); }
  void OnFrame() override {
    // Silent unless asked, so tests about other hooks need not expect a line per frame.
    if (perFrame) Say("OnFrame");
  }
  void OnDestroy() override { Say("OnDestroy"); }
};

class Quiet : public Component {};

// Members are destroyed in reverse order, so the runtime goes before the scenes and the registry
// it was built with.
struct World {
  test_support::EngineRegistry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<Runtime> rt;

  World() {
    registry.Add<Counter>("Counter");
    rt = std::make_unique<Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(scenes);
  }
  // The label is set after AddComponent returns. The tests still see it in the OnCreate line,
  // because a loading scene runs its hooks once the lambda that builds it is done.
  Counter& Add(Object& o, const std::string& label, bool perFrame = false) {
    auto& c = o.AddComponent<Counter>();
    c.label = label;
    c.perFrame = perFrame;
    return c;
  }
  // LoadScene just makes a request. Applying it here loads the scene without a frame, so
  // OnFirstFrame has not run when this returns.
  void Load(const std::string& name) {
    rt->LoadScene(name);
    rt->ApplyPendingLoads();
  }
  std::vector<std::string> Lines() { return rt->GetLog().Lines(); }
};

TEST(Lifecycle, SceneLoadCreatesThenEnablesInFileOrderAndFirstFramesComeNextFrame) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) {
    auto& a = rt.CreateObject("A");
    w.Add(a, "a1", true);
    w.Add(a, "a2");
    auto& b = rt.CreateObject("B", &a);
    w.Add(b, "b");
    auto& hidden = rt.CreateObject("Hidden");
    hidden.SetActive(false);
    w.Add(hidden, "h");
  });
  w.Load("A");
  // Each component is enabled right after its own creation, before the next one is created. The
  // component on the hidden object gets no hook at all.
  EXPECT_THAT(w.Lines(), ElementsAre("a1.OnCreate", "a1.OnEnable", "a2.OnCreate", "a2.OnEnable",
                                     "b.OnCreate", "b.OnEnable"));
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  w.rt->Tick(0.1f);
  // In the first tick all three OnFirstFrame hooks run before a1's OnFrame; the second tick adds
  // just the other OnFrame line.
  EXPECT_THAT(w.Lines(), ElementsAre("a1.OnFirstFrame", "a2.OnFirstFrame", "b.OnFirstFrame",
                                     "a1.OnFrame", "a1.OnFrame"));
}

TEST(Lifecycle, ActivatingAnObjectCreatesItsComponentsAndDeactivatingDisablesTheSubtree) {
  World w;
  Object* parent = nullptr;
  w.scenes->Scene("A", [&](Runtime& rt) {
    parent = &rt.CreateObject("P");
    parent->SetActive(false);
    auto& child = rt.CreateObject("C", parent);
    w.Add(child, "c");
  });
  w.Load("A");
  // Below an inactive parent even OnCreate waits. The first activation brings OnCreate and
  // OnEnable together, and deactivating the parent reaches the child as OnDisable.
  EXPECT_TRUE(w.Lines().empty());
  parent->SetActive(true);
  parent->SetActive(false);
  EXPECT_THAT(w.Lines(), ElementsAre("c.OnCreate", "c.OnEnable", "c.OnDisable"));
}

TEST(Lifecycle, DestroyNowInsideOnCreateStopsLaterHooks) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) {
    auto& o = rt.CreateObject("O");
    w.Add(o, "x").destroySelfOnCreate = true;
    w.Add(o, "y");
  });
  w.Load("A");
  w.rt->Tick(0.1f);
  // x was never enabled, so no OnDisable comes before its OnDestroy. y sits on the same object and
  // gets no hook; the tick would show one that came late.
  EXPECT_THAT(w.Lines(), ElementsAre("x.OnCreate", "x.OnDestroy"));
  EXPECT_EQ(w.rt->CountPath("O"), 0);
}

TEST(Destruction, EndOfFrameAndDelayedDestroysHappenInTheirFrame) {
  World w;
  Object* soon = nullptr;
  Object* later = nullptr;
  w.scenes->Scene("A", [&](Runtime& rt) {
    soon = &rt.CreateObject("Soon");
    later = &rt.CreateObject("Later");
    w.Add(*soon, "s");
    w.Add(*later, "l");
  });
  w.Load("A");
  Ref<Object> soonRef = soon;
  w.rt->Destroy(*soon);
  // With frames of 0.1 s the clock reads 0.1, 0.2 and 0.3, so a delay of 0.25 s runs out in the
  // third frame. Without a delay the object lives until the end of the current frame, and still
  // gets its OnFirstFrame.
  w.rt->Destroy(*later, 0.25f);
  EXPECT_TRUE(soonRef.IsSet());
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_FALSE(soonRef.IsSet());
  EXPECT_EQ(w.rt->CountPath("Later"), 1);
  w.rt->Tick(0.1f);
  EXPECT_EQ(w.rt->CountPath("Later"), 1);
  w.rt->Tick(0.1f);
  EXPECT_EQ(w.rt->CountPath("Later"), 0);
  EXPECT_THAT(w.Lines(), ElementsAre("s.OnFirstFrame", "l.OnFirstFrame", "s.OnDisable",
                                     "s.OnDestroy", "l.OnDisable", "l.OnDestroy"));
}

TEST(Scenes, LoadIsDeferredLastRequestWinsAndKeptObjectsSurvive) {
  World w;
  std::vector<std::string> events;
  w.scenes->Scene("A", [&](Runtime& rt) {
    auto& keep = rt.CreateObject("Keep");
    w.Add(keep, "k");
    rt.Keep(keep);
    w.Add(rt.CreateObject("Gone"), "g");
  });
  w.scenes->Scene("B", [&](Runtime& rt) { w.Add(rt.CreateObject("InB"), "b"); });
  w.scenes->Scene("C", [&](Runtime& rt) { w.Add(rt.CreateObject("InC"), "c"); });
  // The suffix records whether the scene is still the active one while its unloading is announced;
  // the expected "unloaded A active" says it must be.
  w.rt->sceneUnloaded.Subscribe(nullptr, "unloaded", [&](engine::Scene& s) {
    events.push_back("unloaded " + s.Name() + (w.rt->ActiveScene() == &s ? " active" : ""));
  });
  w.rt->sceneLoaded.Subscribe(nullptr, "loaded", [&](engine::Scene& s, engine::LoadMode m) {
    events.push_back("loaded " + s.Name() + (m == engine::LoadMode::Single ? " single" : ""));
  });
  w.Load("A");
  // Neither request acts before the tick, so A stays active here. The second replaces the first,
  // and B is never built.
  w.rt->LoadScene("B");
  w.rt->LoadScene("C");
  EXPECT_EQ(w.rt->ActiveScene()->Name(), "A");
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_EQ(w.rt->ActiveScene()->Name(), "C");
  EXPECT_EQ(w.rt->CountPath("Keep"), 1);
  EXPECT_EQ(w.rt->CountPath("Gone"), 0);
  EXPECT_EQ(w.rt->CountPath("InB"), 0);
  // The load comes after the frame's own hooks: k and g have their first frame, then g is torn
  // down and c is created. k has no OnDisable because its object was kept, and c's first frame
  // belongs to the next tick.
  EXPECT_THAT(w.Lines(), ElementsAre("k.OnFirstFrame", "g.OnFirstFrame", "g.OnDisable",
                                     "g.OnDestroy", "c.OnCreate", "c.OnEnable"));
  EXPECT_THAT(events, ElementsAre("loaded A single", "unloaded A active", "loaded C single"));
}

TEST(Scenes, AnUnknownSceneLogsAndChangesNothing) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) { rt.CreateObject("X"); });
  w.Load("A");
  w.rt->LoadScene("Nope");
  w.rt->Tick(0.1f);
  EXPECT_EQ(w.rt->ActiveScene()->Name(), "A");
  EXPECT_THAT(w.Lines(), ElementsAre("error: Runtime::LoadScene(): there is no scene named "
                                     "\"Nope\"; the loaded scenes stay as they are"));
}

TEST(Scenes, ALoadNowSaysWhetherTheSceneLoadedAndWhyNot) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) { rt.CreateObject("X"); });
  // An empty string means the scene loaded; otherwise the result is the reason, and the active
  // scene stays.
  EXPECT_EQ(w.rt->LoadSceneNow("A"), "");
  EXPECT_EQ(w.rt->ActiveScene()->Name(), "A");
  EXPECT_EQ(w.rt->LoadSceneNow("Nope"), "there is no scene named \"Nope\"");
  EXPECT_EQ(w.rt->ActiveScene()->Name(), "A");
}

TEST(References, AnEmptyReferenceEndsTheHookWithOneLineAndTheLoopGoesOn) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) {
    auto& o = rt.CreateObject("Holder", &rt.CreateObject("Root"));
    w.Add(o, "h");
  });
  w.Load("A");
  auto* c = w.rt->FindPath("Root/Holder")->GetComponent<Counter>();
  w.rt->GetLog().Clear();
  // Input runs the code under a name, which the error line then quotes. The exception from the
  // empty reference ends that code alone, and the tick after it still gives h its first frame.
  w.rt->Input("press", [&] { c->Touch(); });
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("error: press(): Counter.target on \"Root/Holder\" is "
                                     "empty; skipped the rest of it",
                                     "h.OnFirstFrame"));
}

TEST(References, AReferenceToADestroyedObjectReadsEmpty) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) { rt.CreateObject("T"); });
  w.Load("A");
  Ref<Object> r = w.rt->FindPath("T");
  ASSERT_TRUE(r.IsSet());
  w.rt->DestroyNow(*w.rt->FindPath("T"));
  // The reference notices that its object is gone: it reads as unset, and going through it throws
  // instead of reaching freed memory.
  EXPECT_FALSE(r.IsSet());
  EXPECT_THROW(r->Name(), engine::MissingReference);
}

// Has no end of its own and stops when its owner is destroyed. The coroutine holds its parameters
// as references, so the runtime and the counter must outlive it.
engine::Routine CountFrames(Runtime& rt, int& steps) {
  for (;;) {
    ++steps;
    co_await rt.NextFrame();
  }
}

// Takes the pending value by copy while the test completes its own, so the copies must share one
// state.
engine::Routine WaitFor(engine::Pending<int> value, int& got) { got = co_await value; }

TEST(Routines, RunAtOnceResumeEachFrameAndEndWithTheirObject) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) { w.Add(rt.CreateObject("O"), "o"); });
  w.Load("A");
  auto* c = w.rt->FindPath("O")->GetComponent<Counter>();
  int steps = 0;
  // The routine runs up to its first wait inside StartRoutine, which makes steps 1; two ticks make
  // it 3. Once the owner is destroyed, a further tick must not resume it.
  w.rt->StartRoutine(*c, CountFrames(*w.rt, steps));
  EXPECT_EQ(steps, 1);
  w.rt->Tick(0.1f);
  w.rt->Tick(0.1f);
  EXPECT_EQ(steps, 3);
  w.rt->DestroyNow(c->GetObject());
  w.rt->Tick(0.1f);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(w.rt->RoutineCount(), 0u);
}

TEST(Routines, APendingValueResumesTheRoutineOnTheNextFrameAfterCompletion) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) { w.Add(rt.CreateObject("O"), "o"); });
  w.Load("A");
  engine::Pending<int> value;
  int got = 0;
  w.rt->StartRoutine(*w.rt->FindPath("O")->GetComponent<Counter>(), WaitFor(value, got));
  w.rt->Tick(0.1f);
  EXPECT_EQ(got, 0);
  value.Complete(7);
  w.rt->Tick(0.1f);
  EXPECT_EQ(got, 7);
}

TEST(Clocks, FixedTimeStepsInFiftiethsAndNeverPassesTime) {
  World w;
  // The running times are 0.015, 0.03, 0.53 and 0.531 s, which hold 0, 1, 26 and 26 whole steps of
  // 0.02 s, so the fixed clock should read 0, 0.02, 0.52 and 0.52.
  const float steps[] = {0.015f, 0.015f, 0.5f, 0.001f};
  for (float dt : steps) {
    w.rt->Tick(dt);
    const auto& t = w.rt->GetTime();
    EXPECT_LE(t.fixedTime, t.time);
    EXPECT_GT(t.fixedTime + engine::Time::kFixedStep, t.time);
  }
  EXPECT_FLOAT_EQ(w.rt->GetTime().deltaTime, 0.001f);
  EXPECT_EQ(w.rt->GetTime().frameCount, 4);
}

// Runs `work` on this thread; should it still be running after `limit`, the test program ends
// with a message, so that a loop that cannot end fails the test instead of hanging the run.
template <class F>
void WithinSeconds(int limit, const char* what, F&& work) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    // The condition is checked under the lock, so work that ends before the wait begins is still
    // noticed, and a spurious wakeup does not end the wait. Abort is used because a thread stuck
    // in a loop cannot be stopped from outside.
    if (!cv.wait_for(lock, std::chrono::seconds(limit), [&] { return done; })) {
      std::fprintf(stderr, "%s did not end within %d s\n", what, limit);
      std::abort();
    }
  });
  work();
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_one();
  watchdog.join();
}

TEST(Clocks, HugeFramesEndAndTheFixedClockStaysWithinAStepOfTime) {
  // At 0.02 s a step, a frame of 1e15 s asks for 5e16 steps, well past 2^53 (about 9e15). A frame
  // of 180e3 s asks for nine million, and there are fifty of them, so running the steps one by one
  // would be slow as well.
  struct Case {
    float dt;
    int frames;
  };
  // Past about 2^53 fixed steps a step no longer changes a double count.
  const Case cases[] = {{1e15f, 3}, {1e12f, 1000}, {3e38f, 5}, {180e3f, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.dt << " s");
    World w;
    Counter* counter = nullptr;
    w.scenes->Scene("A", [&](Runtime& rt) { counter = &w.Add(rt.CreateObject("O"), "o", true); });
    w.Load("A");
    float lastFixed = 0;
    WithinSeconds(20, "the frames", [&] {
      for (int i = 0; i < c.frames; ++i) {
        w.rt->Tick(c.dt);
        const auto& t = w.rt->GetTime();
        // A failed ASSERT returns from the lambda alone, so the watchdog is still told that the
        // work has ended.
        ASSERT_LE(t.fixedTime, t.time);
        ASSERT_GE(t.fixedTime, lastFixed);
        // Within a step, or within float's own rounding of so large a time.
        ASSERT_LE(static_cast<double>(t.time) - t.fixedTime,
                  engine::Time::kFixedStep + 1e-6 * static_cast<double>(t.time));
        lastFixed = t.fixedTime;
      }
    });
    EXPECT_EQ(w.rt->GetTime().frameCount, c.frames);
    w.rt->GetLog().Clear();
    // After such times an ordinary frame must still run the hooks, once.
    w.rt->Tick(0.01f);
    EXPECT_THAT(w.Lines(), ElementsAre("o.OnFrame"));
  }
}

TEST(Clocks, TheFixedClockCountsEveryStepAcrossShortAndLongFrames) {
  World w;
  // The fixed clock is the whole number of 0.02 s steps that fit in the running time.
  const float steps[] = {0.02f, 0.005f, 0.015f, 1.0f, 0.0001f, 7.3f, 0.02f, 1000.0f, 0.019f};
  double sum = 0;
  for (float dt : steps) {
    w.rt->Tick(dt);
    // The floats are widened before they are added, and 0.02f is slightly below 0.02. After the
    // first frame the sum is about 0.01999999955, so no step is complete and the expected clock is
    // 0; after the second, 0.025 s holds one.
    sum += dt;
    double n = 0;
    while ((n + 1) * 0.02 <= sum) ++n;
    EXPECT_EQ(w.rt->GetTime().fixedTime, static_cast<float>(n * 0.02)) << "after " << sum << " s";
  }
}

TEST(Runtime, ClassWideValuesLiveInEachRuntime) {
  struct Shared {
    int value = 0;
  };
  World a, b;
  // The value belongs to one runtime, so writing it through a leaves the default in b.
  a.rt->Shared<Shared>().value = 3;
  EXPECT_EQ(b.rt->Shared<Shared>().value, 0);
}

}  // namespace

namespace {

TEST(Log, KeepsTheNewestLinesAndCountsTheDroppedOnes) {
  engine::Log log;
  std::size_t seen = 0;
  log.SetSink([&](const std::string&) { ++seen; });
  // Five lines more than the bound checked below, so at least five must have been dropped.
  const std::size_t total = 2 * engine::Log::kKept + 5;
  for (std::size_t i = 0; i < total; ++i) log.Write(std::to_string(i));
  EXPECT_EQ(seen, total);
  EXPECT_EQ(log.Written(), total);
  EXPECT_EQ(log.Dropped() + log.Lines().size(), total);
  EXPECT_LE(log.Lines().size(), 2 * engine::Log::kKept);
  EXPECT_EQ(log.Lines().back(), std::to_string(total - 1));
  EXPECT_EQ(log.Lines().front(), std::to_string(log.Dropped()));
}

}  // namespace
