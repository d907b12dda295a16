// A click that would run a button's handlers again while they are still running.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "tests/support/registry.hpp"

namespace {

using testing::ElementsAre;

// A bare runtime with in-memory preferences and no scene. The registry is declared before the
// runtime that is built on it, so it is also destroyed after it.
struct World {
  test_support::EngineRegistry registry;
  std::unique_ptr<engine::Runtime> rt =
      std::make_unique<engine::Runtime>(registry, std::make_unique<engine::MemoryPrefs>());

  engine::Button& AddButton(const std::string& name, engine::Object* parent = nullptr) {
    return rt->CreateObject(name, parent).AddComponent<engine::Button>();
  }
  // Binds `from`'s click to a click on `to`, as content would.
  void ClickOn(engine::Button& from, engine::Button& to) {
    // The method is looked up by its registered name, so the nested click takes the same route as
    // one bound in content.
    engine::Binding b;
    b.target = &to;
    b.method = registry.Find("Button")->FindMethod("Click");
    from.Bind(b);
  }
  // Counts the clicks on `button` that reach its handlers.
  void Count(engine::Button& button, int& clicks) {
    // The counter is captured by reference and must outlive every press of the button.
    button.AddListener(&button, [&clicks] { ++clicks; });
  }
  void Press(engine::Button& button) {
    rt->Input("press", [&] { button.Click(); });
  }
};

// The log line expected for a refused click; `path` is the full object path, such as "P/C" for a
// child.
std::string Refused(const std::string& path) {
  return "error: Button::Click() on \"" + path +
         "\": its handlers are already running: a handler that sets them off again is refused; "
         "skipped the rest of it";
}

TEST(Buttons, AClickThatReentersItsOwnHandlersIsRefusedNamingTheButton) {
  World w;
  engine::Button& a = w.AddButton("A");
  int clicks = 0;
  w.ClickOn(a, a);
  w.Count(a, clicks);
  w.Press(a);
  // The refused inner click adds nothing, yet the outer run still reaches the counting listener.
  EXPECT_EQ(clicks, 1);
  EXPECT_THAT(w.rt->GetLog().Lines(), ElementsAre(Refused("A")));
}

TEST(Buttons, TwoButtonsOrAParentAndChildThatClickEachOtherRunEachOnce) {
  World w;
  engine::Button& x = w.AddButton("X");
  engine::Button& y = w.AddButton("Y");
  engine::Button& parent = w.AddButton("P");
  engine::Button& child = w.AddButton("C", &parent.GetObject());
  int xs = 0, ys = 0, parents = 0, children = 0;
  w.ClickOn(x, y);
  w.ClickOn(y, x);
  w.ClickOn(parent, child);
  w.ClickOn(child, parent);
  w.Count(x, xs);
  w.Count(y, ys);
  w.Count(parent, parents);
  w.Count(child, children);
  w.Press(x);
  w.Press(child);
  EXPECT_EQ(xs, 1);
  EXPECT_EQ(ys, 1);
  EXPECT_EQ(parents, 1);
  EXPECT_EQ(children, 1);
  // The refusal names the button that was entered twice, which is the one pressed first. Pressing
  // X clicks Y, whose click back on X is refused; pressing C goes through P and is refused at P/C.
  // Y and P finish their own handlers, so their counts are 1 too.
  EXPECT_THAT(w.rt->GetLog().Lines(), ElementsAre(Refused("X"), Refused("P/C")));
  // Nothing is left marked as running: the next press runs the handlers again.
  w.Press(x);
  // X's count goes from 1 to 2.
  EXPECT_EQ(xs, 2);
}

TEST(Buttons, ABranchingChainThatComesBackNowhereRunsEveryButtonOnce) {
  World w;
  engine::Button& a = w.AddButton("A");
  engine::Button& b = w.AddButton("B");
  engine::Button& c = w.AddButton("C");
  int as = 0, bs = 0, cs = 0;
  w.ClickOn(a, b);
  w.ClickOn(a, c);
  w.ClickOn(b, c);
  w.Count(a, as);
  w.Count(b, bs);
  w.Count(c, cs);
  // A clicks B, which clicks C, and A also clicks C itself. One of C's runs has ended before the
  // other begins, so neither is refused: the guard covers handlers still running, not buttons
  // already clicked during this press.
  w.Press(a);
  EXPECT_EQ(as, 1);
  EXPECT_EQ(bs, 1);
  EXPECT_EQ(cs, 2) << "C is clicked twice in turn, never inside itself";
  EXPECT_TRUE(w.rt->GetLog().Lines().empty());
}

}  // namespace
