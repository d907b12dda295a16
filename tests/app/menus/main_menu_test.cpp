/*
 * Builds the main menu with ten panels and three labels, and checks which panels are visible, what
 * the header says and what is stored after each button. SetUp registers the scene and boots a
 * controller in another scene; that controller outlives the scene change, since the menu scene has
 * none. Enter then loads the menu and runs the first frame, which opens a section from the store.
 * Several tests call Enter or HideCanvas repeatedly in one world, so they reset the keys and
 * panels that they judge.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "app/menus/main_menu.hpp"
#include "engine/ui/ui.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAre;

// The panels a section can show, by object name.
const std::array<std::string, 10> kPanels{"Main",     "Home",  "Outdoor", "Calculator", "Tips",
                                          "Settings", "About", "Contact", "WebPage",    "Video"};

// The menu scene after its controller was booted elsewhere; panels start hidden.
struct MainMenu : testing::Test {
  World w;
  app::MenuCtrl* menu = nullptr;
  void SetUp() override {
    w.scenes->Scene("Menu", [this](engine::Runtime& rt) {
      auto& controller = rt.CreateObject("Controller");
      menu = &controller.AddComponent<app::MenuCtrl>();
      // Local to the builder: it just saves looking each panel up by path when the references are
      // set below.
      std::map<std::string, engine::Object*> o;
      for (const auto& name : kPanels) {
        o[name] = &rt.CreateObject(name);
        // With each panel hidden at the start, a visible one must have been shown by the menu.
        o[name]->SetActive(false);
      }
      for (const char* label : {"Hello", "Hello2", "Header"}) {
        rt.CreateObject(label).AddComponent<engine::Text>();
      }
      menu->ui.menuPrincipal = o["Main"];
      menu->ui.rutinaCasa = o["Home"];
      menu->ui.rutinaAireLibre = o["Outdoor"];
      menu->ui.calculadora = o["Calculator"];
      menu->ui.tips = o["Tips"];
      menu->ui.configuracion = o["Settings"];
      menu->ui.acercaApp = o["About"];
      menu->ui.contacto = o["Contact"];
      menu->paginaWev = o["WebPage"];
      menu->videoPlay = o["Video"];
      menu->user_name = rt.FindPath("Hello")->GetComponent<engine::Text>();
      menu->user_name2 = rt.FindPath("Hello2")->GetComponent<engine::Text>();
      menu->contactoText = rt.FindPath("Header")->GetComponent<engine::Text>();
    });
    w.Boot();
  }
  // Each call builds the scene anew and repoints `menu`, so a pointer kept from before it must not
  // be used.
  void Enter() {
    w.Load("Menu");
    w.Frame();
  }
  // Returns the full set, so a comparison fails on a panel that should be hidden as well as on one
  // that is missing.
  std::set<std::string> Shown() {
    std::set<std::string> shown;
    for (const auto& name : kPanels) {
      if (w.rt->FindPath(name)->ActiveSelf()) shown.insert(name);
    }
    return shown;
  }
  std::string Text(const char* path) {
    return w.rt->FindPath(path)->GetComponent<engine::Text>()->text;
  }
};

TEST_F(MainMenu, FirstFrameWelcomesTheStoredUserAndOpensTheStoredSection) {
  struct Case {
    const char* usuario;
    const char* welcome;
  };
  // The round without a name comes first, because the later ones leave "Usuario" in the same
  // store. A missing name and an empty one give the same greeting.
  for (Case c : {Case{nullptr, "¡Hola, !"}, Case{"", "¡Hola, !"}, Case{"Ana", "¡Hola, Ana!"}}) {
    if (c.usuario) w.Prefs().SetString("Usuario", c.usuario);
    w.Prefs().SetString("Panel", "rutinaCasaC");
    // With a 1 here the stored section is opened. The first frame sets it back to 0, which is why
    // each round writes it again.
    w.Prefs().SetInt("EscenaCargada", 1);
    w.ClearLog();
    Enter();
    EXPECT_EQ(Text("Hello"), c.welcome);
    EXPECT_EQ(Text("Hello2"), c.welcome);
    EXPECT_EQ(menu->usuario, c.usuario ? c.usuario : "");
    EXPECT_EQ(Shown(), std::set<std::string>{"Home"});
    EXPECT_EQ(w.Stored("EscenaCargada"), engine::PrefValue(0));
    EXPECT_THAT(w.Lines(),
                ElementsAre("Se cargo LD", "Se cargo LD", "El nombre del canvaserutinaCasaC",
                            "El valor de panel es: rutinaCasaC"));
  }
}

// Nothing has set "EscenaCargada" to 1 in this test, so the menu ignores any stored section, opens
// the main page and stores that one instead.
TEST_F(MainMenu, TheFirstVisitOfARunOpensTheMainPage) {
  Enter();
  EXPECT_EQ(Shown(), std::set<std::string>{"Main"});
  EXPECT_EQ(w.Prefs().GetString("Panel"), "menuPrincipalC");
}

// The expected result of one HideCanvas call.
struct SectionCase {
  const char* section;
  std::set<std::string> shown;
  const char* header;  // nullptr: left as it was
};

// Each section from a menu whose panels are all hidden, the header reading "-".
TEST_F(MainMenu, EachSectionShowsItsPanelsSetsItsHeaderAndIsRemembered) {
  // The section name does not always match the panel's: "tipsC" shows "Video", while "acercaAppC"
  // and "contactoC" share "WebPage" and "Calculator" and differ just in the header.
  const SectionCase kCases[] = {
      {"menuPrincipalC", {"Main"}, nullptr},
      {"rutinaCasaC", {"Home"}, nullptr},
      {"rutinaAireLibreC", {"Outdoor"}, nullptr},
      {"calculadoraC", {"Calculator"}, nullptr},
      {"tipsC", {"Video"}, "Tips"},
      {"mconfiguracionC", {"Settings"}, nullptr},
      {"acercaAppC", {"WebPage", "Calculator"}, "Acerca de la App"},
      {"contactoC", {"WebPage", "Calculator"}, "Contacto"},
  };
  Enter();
  for (const SectionCase& c : kCases) {
    // HideCanvas leaves some panels up, so without this reset a row would also show what earlier
    // rows opened.
    for (const auto& name : kPanels) w.rt->FindPath(name)->SetActive(false);
    w.rt->FindPath("Header")->GetComponent<engine::Text>()->SetText("-");
    w.ClearLog();
    w.Press([&] { menu->HideCanvas(c.section); });
    EXPECT_EQ(Shown(), c.shown) << c.section;
    EXPECT_EQ(Text("Header"), c.header ? c.header : "-") << c.section;
    EXPECT_EQ(w.Prefs().GetString("Panel"), c.section);
    // The section has to reach both the store and the controller's memory; "Se cargo LD" in the
    // log below belongs to that reload.
    EXPECT_EQ(w.Data().panel, c.section);
    EXPECT_THAT(w.Lines(),
                ElementsAre("Se cargo LD", std::string("El nombre del canvase") + c.section));
  }
}

// With all ten panels up, the four that remain reveal the hide list: Main, Home, Outdoor,
// Calculator, Tips and Video. Names are matched exactly, so a capital letter or a trailing space
// already makes a section unknown.
TEST_F(MainMenu, AnUnknownSectionHidesTheHideListShowsNothingAndKeepsThePanel) {
  Enter();
  for (const char* section : {"", "tips", "MenuPrincipalC", "rutinaCasaC "}) {
    // Set to a section that none of the rounds asks for, so that an unwanted write would be
    // noticed.
    w.Prefs().SetString("Panel", "rutinaAireLibreC");
    for (const auto& name : kPanels) w.rt->FindPath(name)->SetActive(true);
    w.Press([&] { menu->HideCanvas(section); });
    EXPECT_EQ(Shown(), (std::set<std::string>{"Settings", "About", "Contact", "WebPage"}))
        << section;
    EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaAireLibreC") << section;
  }
}

// Settings and WebPage are not on the hide list. The trace is Settings; then Settings and Main;
// then "acercaAppC" swaps Main for WebPage and Calculator; then "tipsC" hides Calculator and adds
// Video.
TEST_F(MainMenu, SettingsAndTheWebPageStayUpBehindLaterSections) {
  Enter();
  w.Press([&] { menu->HideCanvas("mconfiguracionC"); });
  w.Press([&] { menu->HideCanvas("menuPrincipalC"); });
  EXPECT_EQ(Shown(), (std::set<std::string>{"Settings", "Main"}));
  EXPECT_EQ(w.Prefs().GetString("Panel"), "menuPrincipalC");

  w.Press([&] { menu->HideCanvas("acercaAppC"); });
  w.Press([&] { menu->HideCanvas("tipsC"); });
  EXPECT_EQ(Shown(), (std::set<std::string>{"Settings", "WebPage", "Video"}));
  EXPECT_EQ(Text("Header"), "Tips");
}

TEST_F(MainMenu, RoutineButtonsStoreTheExerciseAndOpenTheMenuRoutersScene) {
  struct Case {
    const char* id;
    const char* scene;  // "Menu": the menu routes it nowhere
  };
  const Case kCases[] = {
      {"flexionT", "CalentRutina"},       {"flexionP", "Menu"},
      {"brazos", "BrazosRutina"},         {"brazo", "Menu"},
      {"caminadora", "CaminadoraRutina"}, {"", "Menu"},
  };
  for (const Case& c : kCases) {
    w.Prefs().SetString("Ejercicio", "plancha");
    Enter();  // the controller now holds "plancha"
    // Written after Enter, whose first frame may store a section of its own: in the first round it
    // opens the main page.
    w.Prefs().SetString("Panel", "rutinaCasaC");
    w.ClearLog();
    w.Press([&] { menu->LoadSceneRutinas(c.id); });
    // For an id without a route the scene stays "Menu", yet the exercise and the "EscenaCargada"
    // mark are stored all the same.
    EXPECT_EQ(w.SceneName(), c.scene) << c.id;
    EXPECT_EQ(w.Prefs().GetString("Ejercicio"), c.id);
    EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1) << c.id;
    EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaCasaC") << c.id;
    // The second line still names "plancha" although the store already holds the new id: the
    // routine name in the log comes from the controller's memory, which this press does not reload
    // first.
    EXPECT_THAT(w.Lines(), ElementsAre(c.id, "El nombre del la rutina esplancha"));
  }
}

TEST_F(MainMenu, OtherNavigationButtonsOpenTheNamedScene) {
  Enter();
  w.Press([&] { menu->LoadSceneNormal("HItAR"); });
  EXPECT_EQ(w.SceneName(), "HItAR");
}

}  // namespace
