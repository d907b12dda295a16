/*
 * Runs screens that lack one reference or the controller, and checks that the operation stops with
 * a single error line while frames continue. Each row supplies a scene builder, whether a
 * controller is booted first, an optional button to press and the exact log. The test adds a
 * Ticker after the row's own objects, so each frame ends with "tick", and an error must appear
 * before the tick of its frame. A row therefore also fixes how far an operation got before it
 * stopped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/menus/category_screens.hpp"
#include "app/menus/level_button.hpp"
#include "app/menus/login_screen.hpp"
#include "app/menus/machine_screens.hpp"
#include "app/menus/main_menu.hpp"
#include "engine/ui/ui.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAreArray;

// Logs "tick" every frame: proof that the frame loop went on.
class Ticker : public engine::Component {
 protected:
  // Written through the runtime's log, so that ticks and error lines land in one sequence and
  // their order can be compared.
  void OnFrame() override { GetRuntime().GetLog().Write("tick"); }
};

// Binds a button on `object` to `method` of `target`, as content does.
engine::Button& BindButton(engine::Runtime& rt, engine::Object& object, engine::Component& target,
                           const char* type, const char* method) {
  // The button may sit on another object than its target, which lets the test find it by path and
  // press it even when the target's first frame has failed.
  auto& button = object.AddComponent<engine::Button>();
  engine::Binding binding;
  binding.target = &target;
  // Both names are looked up as text and the result of Find is used at once, so `type` must be
  // registered in this runtime.
  binding.method = rt.GetRegistry().Find(type)->FindMethod(method);
  // The bound method is called without an argument from the binding.
  binding.hasArg = false;
  button.Bind(binding);
  return button;
}

// One faulty scene and the log it must leave. The builder is a function and not a finished scene,
// because objects can be created just while a runtime loads.
struct Case {
  const char* name;
  bool controller;                              // a controller was booted before
  std::function<void(engine::Runtime&)> build;  // the scene "Screen"
  const char* press;                            // a button to press after the first frame, or null
  std::vector<std::string> lines;               // the log from the first frame on
};
// Without this, a failure would print the raw bytes of the struct instead of the row's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each row expects two ticks, one for each Frame call in the test; a press adds none. Rows with a
// press have a second error between the two ticks, as the pressed method meets the same gap again.
const Case kCases[] = {
    {"MenuWithoutWelcomeLabel",
     true,
     [](engine::Runtime& rt) {
       // No welcome label is set. The first frame stops there, before it loads anything, so "Se
       // cargo LD" is absent from the log.
       auto& menu = rt.CreateObject("Controller").AddComponent<app::MenuCtrl>();
       menu.ui.menuPrincipal = &rt.CreateObject("Main");
     },
     nullptr,
     {"error: MenuCtrl::OnFirstFrame() on \"Controller\": MenuCtrl.user_name on \"Controller\" is "
      "empty; skipped the rest of it",
      "tick", "tick"}},
    {"MenuWithoutAPanelOfTheHideList",
     true,
     [](engine::Runtime& rt) {
       auto& menu = rt.CreateObject("Controller").AddComponent<app::MenuCtrl>();
       menu.user_name = &rt.CreateObject("Hello").AddComponent<engine::Text>();
       // One label serves both references, which takes the first frame past the welcome and on to
       // the panels. There rutinaCasa is the first one found empty.
       menu.user_name2 = menu.user_name.Get();
       menu.ui.menuPrincipal = &rt.CreateObject("Main");
     },
     nullptr,
     {"Se cargo LD",
      "error: MenuCtrl::OnFirstFrame() on \"Controller\": MenuCtrl.ui.rutinaCasa on "
      "\"Controller\" is empty; skipped the rest of it",
      "tick", "tick"}},
    {"CategoryScreenWithoutTheStoredExercisesSubPanel",
     true,
     [](engine::Runtime& rt) {
       auto& abs = rt.CreateObject("Screen").AddComponent<app::Abs>();
       abs.PanAbs = &rt.CreateObject("PanAbs");
       // The builder runs on Load, after the controller was booted, so this value is the one that
       // the screen's first frame finds. It selects PBicicleta, which was left unset.
       rt.GetPrefs().SetString("Ejercicio", "bicicleta");
     },
     nullptr,
     {"Se cargo LD", "El nombre del la ejercicio es: bicicleta",
      "error: Abs::OnFirstFrame() on \"Screen\": Abs.PBicicleta on \"Screen\" is empty; skipped "
      "the rest of it",
      "tick", "tick"}},
    {"CategoryARButtonWithoutController",
     false,
     [](engine::Runtime& rt) {
       auto& screen = rt.CreateObject("Screen");
       auto& brazos = screen.AddComponent<app::Brazos>();
       // The sub-panel is there, so the controller is what stops the first frame.
       brazos.PanLagartija = &rt.CreateObject("PanLagartija");
       BindButton(rt, rt.CreateObject("AR"), brazos, "Brazos", "LoadScene");
     },
     "AR",
     {"error: Brazos::OnFirstFrame() on \"Screen\": DataCtrl.instance is empty; skipped the rest "
      "of it",
      "tick",
      "error: Brazos::LoadScene() on \"Screen\": DataCtrl.instance is empty; skipped the rest of "
      "it",
      "tick"}},
    {"LevelButtonWithoutAButton",
     true,
     [](engine::Runtime& rt) { rt.CreateObject("Abss").AddComponent<app::BtnCtrl>(); },
     nullptr,
     {"error: BtnCtrl::OnFirstFrame() on \"Abss\": BtnCtrl.btn on \"Abss\" is empty; skipped the "
      "rest of it",
      "tick", "tick"}},
    {"LockedLevelButtonWithoutAnImage",
     true,
     [](engine::Runtime& rt) {
       // No 1 is stored under "Abss", so the button takes the locked path, which has to change the
       // picture and so needs the image that is left out here.
       auto& o = rt.CreateObject("Abss");
       o.AddComponent<engine::Button>();
       o.AddComponent<app::BtnCtrl>();
     },
     nullptr,
     {"error: BtnCtrl::OnFirstFrame() on \"Abss\": BtnCtrl.btnImage on \"Abss\" is empty; skipped "
      "the rest of it",
      "tick", "tick"}},
    {"MachineScreenWithoutController",
     false,
     [](engine::Runtime& rt) {
       auto& screen = rt.CreateObject("Screen");
       auto& remadora = screen.AddComponent<app::Remadora>();
       // The same two-step check as for the AR button, on a machine screen: the first frame fails,
       // and the press fails again on its own.
       BindButton(rt, rt.CreateObject("Back"), remadora, "Remadora", "LoadSceneNormal");
     },
     "Back",
     {"error: Remadora::OnFirstFrame() on \"Screen\": DataCtrl.instance is empty; skipped the "
      "rest of it",
      "tick",
      "error: Remadora::LoadSceneNormal() on \"Screen\": DataCtrl.instance is empty; skipped the "
      "rest of it",
      "tick"}},
    {"LoginWithoutController",
     false,
     [](engine::Runtime& rt) { rt.CreateObject("Login").AddComponent<app::CtrLogin>(); },
     nullptr,
     {"error: CtrLogin::OnFirstFrame() on \"Login\": DataCtrl.instance is empty; skipped the rest "
      "of it",
      "tick", "tick"}},
};

struct MissingSceneReference : testing::TestWithParam<Case> {};

TEST_P(MissingSceneReference, EndsTheOperationWithOneErrorLineAndTheFrameLoopGoesOn) {
  const Case& c = GetParam();
  World w;
  // The row is captured by reference, which is enough because kCases lives for the whole program.
  w.scenes->Scene("Screen", [&c](engine::Runtime& rt) {
    c.build(rt);
    rt.CreateObject("Ticker").AddComponent<Ticker>();
  });
  // The controller has to be booted before the screen loads, since the screen's first frame looks
  // for it.
  if (c.controller) w.Boot();
  w.Load("Screen");
  // Lines from loading are dropped, so the expected log begins with the first frame.
  w.ClearLog();
  w.Frame();
  if (c.press) {
    // The press comes between the two frames, after the failed first frame: a component that
    // stopped halfway must still accept calls.
    w.Press([&] { w.rt->FindPath(c.press)->GetComponent<engine::Button>()->Click(); });
  }
  w.Frame();
  // Compares the whole log in order, so a repeated error or a missing tick fails as well.
  EXPECT_THAT(w.Lines(), ElementsAreArray(c.lines));
  EXPECT_EQ(w.SceneName(), "Screen");  // nothing was loaded
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Components, MissingSceneReference, testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
