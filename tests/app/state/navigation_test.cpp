/*
 * Checks the two scene changers and the component that keeps an object alive across scene loads.
 * The changers share one table, so both must meet the same expectations: a load asked for inside a
 * press takes effect after the press ends, and an unknown name changes nothing but the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/state/scene_navigation.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAre;

// Both scene changers, each reached through its own class.
struct Changer {
  const char* name;
  std::function<void(engine::Object&, std::string)> load;  // adds one and calls LoadScene
};
const Changer kChangers[] = {
    {"SceneChanger",
     [](engine::Object& o, std::string s) { o.AddComponent<app::SceneChanger>().LoadScene(s); }},
    {"CambioEscena",
     [](engine::Object& o, std::string s) { o.AddComponent<app::CambioEscena>().LoadScene(s); }},
};

TEST(SceneNavigation, SceneChangersLoadTheNamedSceneOnceTheOperationReturns) {
  for (const Changer& changer : kChangers) {
    World w;
    w.scenes->Scene("Tips", [](engine::Runtime& rt) { rt.CreateObject("Button"); });
    w.Load("Tips");
    w.Press([&] {
      changer.load(*w.rt->FindPath("Button"), "CalentRutina");
      // Still inside the press: the load has been asked for but not carried out, so the button
      // that asked for it is still there.
      EXPECT_EQ(w.SceneName(), "Tips") << changer.name;
    });
    EXPECT_EQ(w.SceneName(), "CalentRutina") << changer.name;
    EXPECT_TRUE(w.Lines().empty()) << changer.name;
  }
}

TEST(SceneNavigation, ASceneNameThatIsNoSceneIsLeftToTheRuntimeToReport) {
  for (const Changer& changer : kChangers) {
    World w;
    w.scenes->Scene("Tips", [](engine::Runtime& rt) { rt.CreateObject("Button"); });
    w.Load("Tips");
    w.Press([&] { changer.load(*w.rt->FindPath("Button"), "Nowhere"); });
    EXPECT_EQ(w.SceneName(), "Tips") << changer.name;
    EXPECT_THAT(w.Lines(), ElementsAre("error: Runtime::LoadScene(): there is no scene named "
                                       "\"Nowhere\"; the loaded scenes stay as they are"))
        << changer.name;
  }
}

TEST(SceneNavigation, EveryLoadOfASceneWithADontDestroyObjectKeepsOneMoreCopy) {
  World w;
  w.scenes->Scene("Intro", [](engine::Runtime& rt) {
    rt.CreateObject("Music").AddComponent<app::DontDestroy>();
    rt.CreateObject("Panel");
  });
  w.Load("Intro");
  EXPECT_EQ(w.rt->KeptObjects().size(), 0u);  // marked on its first frame, not before
  w.Frame();
  w.Load("Intro");
  // The second copy needs a frame of its own to be marked, or loading "Menu" would remove it with
  // its scene.
  w.Frame();
  w.Load("Menu");
  // One copy comes from each load of "Intro". The unmarked "Panel" goes with its scene both times,
  // so none is left.
  EXPECT_EQ(w.rt->CountPath("Music"), 2);
  EXPECT_EQ(w.rt->CountPath("Panel"), 0);
}

}  // namespace
