// Structural changes asked for while the frame walks its hooks: each takes effect where the
// runtime promises, and the walk in progress neither skips nor repeats a hook because of it.

#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/runtime.hpp"
#include "tests/support/registry.hpp"

namespace {

using engine::Object;
using engine::Runtime;
using testing::ElementsAre;

// Logs its hooks; `onFrame` runs inside its OnFrame, after the line, once `armed` is set.
class Step : public engine::Component {
 public:
  std::string label;
  std::function<void(Step&)> onFrame;
  const bool* armed = nullptr;

  void Sleep() { SleepFrames(); }

 protected:
  void Say(const std::string& hook) { GetRuntime().GetLog().Write(label + "." + hook); }
  void OnFirstFrame() override { Say("OnFirstFrame"); }
  void OnFrame() override {
    Say("OnFrame");
    if (onFrame && *armed) onFrame(*this);
  }
  void OnDisable() override { Say("OnDisable"); }
  void OnDestroy() override { Say("OnDestroy"); }
};

struct World {
  inline static bool armed = false;
  test_support::EngineRegistry registry;
  std::shared_ptr<engine::CodeScenes> scenes = std::make_shared<engine::CodeScenes>();
  std::unique_ptr<Runtime> rt;

  World() {
    rt = std::make_unique<Runtime>(registry, std::make_unique<engine::MemoryPrefs>());
    rt->SetSceneSource(scenes);
  }
  static Step& Add(Runtime& rt, const std::string& name, std::function<void(Step&)> onFrame = {}) {
    auto& s = rt.CreateObject(name).AddComponent<Step>();
    s.label = name;
    s.onFrame = std::move(onFrame);
    s.armed = &armed;
    return s;
  }
  // Loads `name`, runs the frame that gives its components their first frame, then arms the
  // changes for the next frame.
  void Start(const std::string& name) {
    armed = false;
    rt->LoadScene(name);
    rt->ApplyPendingLoads();
    rt->Tick(0.1f);
    rt->GetLog().Clear();
    armed = true;
  }
  std::vector<std::string> Lines() const { return rt->GetLog().Lines(); }
};

TEST(FrameWalk, AnObjectCreatedInOnFrameIsFoundAtOnceAndStartsOnTheNextFrame) {
  World w;
  bool foundAtOnce = false;
  w.scenes->Scene("A", [&](Runtime& rt) {
    World::Add(rt, "a", [&](Step& self) {
      if (self.GetRuntime().FindPath("n")) return;
      World::Add(self.GetRuntime(), "n");
      foundAtOnce = self.GetRuntime().FindPath("n") != nullptr;
    });
    World::Add(rt, "b");
  });
  w.Start("A");
  w.rt->Tick(0.1f);
  EXPECT_TRUE(foundAtOnce);
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "b.OnFrame"));
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("n.OnFirstFrame", "a.OnFrame", "b.OnFrame", "n.OnFrame"));
}

TEST(FrameWalk, DestroyNowOfALaterComponentEndsItBeforeItsTurn) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) {
    World::Add(rt, "a", [](Step& self) {
      if (Object* b = self.GetRuntime().FindPath("b")) self.GetRuntime().DestroyNow(*b);
    });
    World::Add(rt, "b");
    World::Add(rt, "c");
  });
  w.Start("A");
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "b.OnDisable", "b.OnDestroy", "c.OnFrame"));
  EXPECT_EQ(w.rt->CountPath("b"), 0);
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "c.OnFrame"));
}

// Hooks switched off leave the walk; switched on again they take their place in creation
// order: at once when that place is still ahead of the walk, from the next frame otherwise.
TEST(FrameWalk, HooksSwitchedBackOnMidWalkRejoinInCreationOrder) {
  World w;
  int switches = 0;
  w.scenes->Scene("A", [&](Runtime& rt) {
    World::Add(rt, "a");
    World::Add(rt, "b");
    World::Add(rt, "c", [&](Step& self) {
      if (switches++ > 0) return;
      self.GetRuntime().FindPath("b")->SetActive(true);
      self.GetRuntime().FindPath("d")->SetActive(true);
    });
    World::Add(rt, "d");
  });
  w.Start("A");
  World::armed = false;
  w.rt->FindPath("b")->SetActive(false);
  w.rt->FindPath("d")->SetActive(false);
  w.rt->Tick(0.1f);
  w.rt->Tick(0.1f);
  w.rt->GetLog().Clear();
  World::armed = true;
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "c.OnFrame", "d.OnFrame"));
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "b.OnFrame", "c.OnFrame", "d.OnFrame"));
  // Off and on again within one frame: still one call a frame.
  w.rt->FindPath("a")->SetActive(false);
  w.rt->FindPath("a")->SetActive(true);
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "b.OnFrame", "c.OnFrame", "d.OnFrame"));
}

Step& StepAt(Runtime& rt, const std::string& path) {
  return *rt.FindPath(path)->GetComponent<Step>();
}

// A component asleep gets no OnFrame, switched off and on again too, until it wakes; woken
// mid-walk it is called at once when its place is ahead of the walk, else from the next frame.
// Waking an awake one, or one asleep since this frame's walk began, never calls it twice.
TEST(FrameWalk, AComponentAsleepGetsNoOnFrameUntilWoken) {
  World w;
  int phase = 0;
  w.scenes->Scene("A", [&](Runtime& rt) {
    World::Add(rt, "a");
    World::Add(rt, "b", [&](Step& self) {
      Runtime& r = self.GetRuntime();
      if (phase == 1) {
        StepAt(r, "a").WakeFrames();
        StepAt(r, "a").WakeFrames();
        StepAt(r, "c").WakeFrames();
        self.WakeFrames();
      } else if (phase == 2) {
        StepAt(r, "a").Sleep();
        StepAt(r, "a").WakeFrames();
        StepAt(r, "c").Sleep();
        StepAt(r, "c").WakeFrames();
      }
      phase = 0;
    });
    World::Add(rt, "c");
  });
  w.Start("A");
  StepAt(*w.rt, "a").Sleep();
  StepAt(*w.rt, "c").Sleep();
  w.rt->FindPath("a")->SetActive(false);
  w.rt->FindPath("a")->SetActive(true);
  for (int i = 0; i < 2; ++i) {
    w.rt->GetLog().Clear();
    w.rt->Tick(0.1f);
    EXPECT_THAT(w.Lines(), ElementsAre("b.OnFrame")) << i;
  }
  phase = 1;
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("b.OnFrame", "c.OnFrame"));
  phase = 2;
  for (int i = 0; i < 2; ++i) {
    w.rt->GetLog().Clear();
    w.rt->Tick(0.1f);
    EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "b.OnFrame", "c.OnFrame")) << i;
  }
}

// A scene whose only polling component sleeps leaves the frames with nothing to do, so a host
// may sleep; woken from outside a frame it has work again.
TEST(FrameWalk, AnAsleepSceneHasNoFrameWorkUntilAComponentWakes) {
  World w;
  w.scenes->Scene("A", [&](Runtime& rt) { World::Add(rt, "a"); });
  w.Start("A");
  w.rt->Tick(0.1f);
  EXPECT_TRUE(w.rt->FramesHaveWork());
  StepAt(*w.rt, "a").Sleep();
  w.rt->Tick(0.1f);
  w.rt->Tick(0.1f);
  EXPECT_FALSE(w.rt->FramesHaveWork());
  StepAt(*w.rt, "a").WakeFrames();
  EXPECT_TRUE(w.rt->FramesHaveWork());
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame"));
}

TEST(FrameWalk, ALoadAskedForMidWalkWaitsForTheEndOfTheFrame) {
  World w;
  int loads = 0;
  w.scenes->Scene("A", [&](Runtime& rt) {
    World::Add(rt, "a", [](Step& self) {
      if (self.GetRuntime().ActiveScene()->Name() == "A") self.GetRuntime().LoadScene("B");
    });
    World::Add(rt, "b");
  });
  w.scenes->Scene("B", [&](Runtime& rt) {
    ++loads;
    World::Add(rt, "x");
  });
  w.Start("A");
  w.rt->Tick(0.1f);
  // The walk ends over the old scene; the new one is built after it, once, and starts next frame.
  EXPECT_THAT(w.Lines(), ElementsAre("a.OnFrame", "b.OnFrame", "a.OnDisable", "a.OnDestroy",
                                     "b.OnDisable", "b.OnDestroy"));
  ASSERT_NE(w.rt->ActiveScene(), nullptr);
  EXPECT_EQ(w.rt->ActiveScene()->Name(), "B");
  EXPECT_EQ(loads, 1);
  w.rt->GetLog().Clear();
  w.rt->Tick(0.1f);
  EXPECT_THAT(w.Lines(), ElementsAre("x.OnFirstFrame", "x.OnFrame"));
}

}  // namespace
