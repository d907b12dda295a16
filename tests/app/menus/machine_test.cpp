/*
 * Takes each machine screen through its start, its AR button and its way back to the menu. The
 * fixture boots the controller, stores what the menu would have stored, then loads the screen and
 * runs one frame, so the tests begin on a started screen. Buttons are pressed through the
 * registry, which lets one body serve every machine in the table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/menus/machine_screens.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAre;

// The type is the registered component name and also the test name suffix; the id is the value
// held in "Ejercicio".
struct MachineCase {
  const char* type;
  const char* id;
  const char* screenScene;
  const char* arScene;
};
void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.type; }

const MachineCase kMachines[] = {
    {"Caminadora", "caminadora", "CaminadoraRutina", "CaminadoraAR"},
    {"ContractorPecho", "contractorPecho", "ContractorPechoRutina", "ContractorPechoAR"},
    {"PressHombro", "pressHombro", "PressHombroRutina", "PressHombroAR"},
    {"PressPecho", "pressPecho", "PressPechoRutina", "PressPechoAR"},
    {"Remadora", "remadora", "RemadoraRutina", "RemadoraAR"},
};

// The machine's screen as the menu opens it: "Ejercicio" holds its id, "Panel" the outdoor
// section's neighbour.
struct MachineScreen : testing::TestWithParam<MachineCase> {
  World w;
  engine::Component* screen = nullptr;
  void SetUp() override {
    const MachineCase& c = GetParam();
    w.scenes->Scene(c.screenScene, [this, &c](engine::Runtime& rt) {
      screen = &rt.CreateObject("Screen").AddComponent(*w.registry.Find(c.type));
    });
    w.Boot();
    // Stored after Boot and before the load, so the screen starts with these values.
    w.Prefs().SetString("Ejercicio", c.id);
    // Deliberately not the outdoor section, so the AR test can tell that the button changed it and
    // the menu test that it was left alone.
    w.Prefs().SetString("Panel", "menuPrincipalC");
    w.Prefs().SetInt("EscenaCargada", 1);
    w.Load(c.screenScene);
    w.Frame();
  }
  void Press(const char* method) {
    const engine::MethodInfo* m = w.registry.Find(GetParam().type)->FindMethod(method);
    ASSERT_NE(m, nullptr) << method;
    // These methods take no argument, which is why the call below passes an empty one.
    ASSERT_EQ(m->arg, engine::ArgKind::None) << method;
    w.Press([&] { m->call(*screen, {}); });
  }
};

// The flag was set to 1 before the load, so the 0 comes from the screen's start. The controller's
// exercise shows that its reload picked up the stored id.
TEST_P(MachineScreen, StartingMarksTheScreenShownAndReloadsTheController) {
  EXPECT_EQ(w.Stored("EscenaCargada"), engine::PrefValue(0));
  EXPECT_EQ(w.Data().ejercicio, GetParam().id);
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD"));
}

TEST_P(MachineScreen, TheARButtonOpensTheMachinesARSceneAndTheMenuWillReopenOutdoorRoutines) {
  Press("LoadScene");
  EXPECT_EQ(w.SceneName(), GetParam().arScene);
  EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1);
  EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaAireLibreC");
  EXPECT_EQ(w.Data().panel, "rutinaAireLibreC");
  EXPECT_EQ(w.Prefs().GetString("Ejercicio"), GetParam().id);
}

TEST_P(MachineScreen, TheOtherButtonGoesBackToMenuLeavingPanelAndEjercicio) {
  w.ClearLog();
  Press("LoadSceneNormal");
  EXPECT_EQ(w.SceneName(), "Menu");
  EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1);
  EXPECT_EQ(w.Prefs().GetString("Panel"), "menuPrincipalC");
  EXPECT_EQ(w.Prefs().GetString("Ejercicio"), GetParam().id);
  EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD"));
}

// Leaving through the menu button sets the flag to 1 again, so reading 0 at the end proves that
// the second start cleared it too.
TEST_P(MachineScreen, OpeningTheScreenAgainMarksItShownAgain) {
  Press("LoadSceneNormal");
  w.Load(GetParam().screenScene);
  w.Frame();
  EXPECT_EQ(w.Stored("EscenaCargada"), engine::PrefValue(0));
}

INSTANTIATE_TEST_SUITE_P(Screens, MachineScreen, testing::ValuesIn(kMachines),
                         [](const auto& c) { return std::string(c.param.type); });

}  // namespace
