/*
 * Checks the five category screens against one handwritten table, with each parameterised test
 * running once per screen. The fixture builds the routine scene from a ScreenCase and binds its
 * objects through the registry by field name. Start stores an exercise id and loads that scene,
 * Press calls a registered method by name, and the tests then read back active objects, stored
 * preferences and log lines. A last, separate test holds the app's own row tables to the
 * catalogue's exercises and their order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/menus/category_screens.hpp"
#include "tests/app/menus/world.hpp"

namespace {

using menus_test::World;
using testing::ElementsAre;
using testing::ElementsAreArray;

// The rows of each screen written out here, independently of the app's tables: the id, the
// five objects by the field names content uses, and the unlock key of the row's flag.
struct Row {
  const char* id;
  const char* panel;
  const char* select = nullptr;  // nullptr: the row has no buttons
  const char* selectLocked = nullptr;
  const char* ar = nullptr;
  const char* arLocked = nullptr;
  // Set in exactly those rows that name the four buttons, so testing this one pointer is enough
  // before using any of them.
  const char* key = nullptr;
};

// The type string has two uses: it looks the component up in the registry and it becomes the
// suffix of the test name, so it must be a registered name made of letters, digits or underscores.
struct ScreenCase {
  const char* type;
  const char* routineScene;
  const char* arScene;
  // True where starting the screen also writes the whole record back. The tests then expect two
  // more log lines, the user and unlock keys among the preferences, and a string parameter on
  // LoadSceneNormal.
  bool savesOnStart;
  // True where going back to the menu logs one controller reload first; the other screens log
  // nothing on the way.
  bool reloadsBeforeMenu;
  std::vector<Row> rows;
};

// The strings must match exactly, capitals included, as in "HItRutina" or "biciArB". An unlock key
// need not resemble its row's id: "brazo" is unlocked by "BrazoLat" and "elevaPie" by "Pierna".
const ScreenCase kScreens[] = {
    {"Abs",
     "AbsRutina",
     "AbsAR",
     true,
     true,
     {{"abs", "PanAbs"},
      {"bicicleta", "PBicicleta", "biciBtn", "biciBtnLock", "biciAr", "biciArB", "Bicicleta"},
      {"plancha", "PPlancha", "planchaBtn", "planchaBtnLock", "planchaAR", "planchaArB",
       "Plancha"}}},
    {"Brazos",
     "BrazosRutina",
     "BrazosAR",
     false,
     true,
     {{"lagartija", "PanLagartija", "LagartijaBtn", "LagartijaBtnLock", "LagartijaAR",
       "LagartijaARB", "Lagartija"},
      {"brazo", "PanBrazos", "BrazosBtn", "BrazosBtnLock", "BrazosAR", "BrazosARB", "BrazoLat"},
      {"fondo", "PanFondos", "FondosBtn", "FondosBtnLock", "FondosAR", "FondosARB", "Fondo"}}},
    {"Calentar",
     "CalentRutina",
     "CalentAR",
     false,
     false,
     {{"flexionT", "panBrazoFlex", "panBrazoFlexBtn", "panBrazoFlexBtnLock", "panBrazoFlexAR",
       "panBrazoFlexARB", "FlexionT"},
      {"flexionP", "panEstiraP", "panEstiraBtn", "panEstiraBtnLock", "panEstiraAR", "panEstiraARB",
       "FlexionP"},
      {"caminar", "panCaminar", "panCaminarBtn", "panCaminarBtnLock", "panCaminarAR",
       "panCaminarARB", "Caminar"}}},
    {"Gluteos",
     "GluteosRutina",
     "GluteosAR",
     false,
     false,
     {{"sentadilla", "panSentadilla", "SentadillaBtn", "SentadillaBtnLock", "panSentadillaAR",
       "panSentadillaARB", "Sentadilla"},
      {"elevaPie", "panElevaPie", "ElevaPieBtn", "ElevaPieBtnLock", "panElevaPieAR",
       "panElevaPieARB", "Pierna"},
      {"patada", "panPatada", "PatadaBtn", "PatadaBtnLock", "panPatadaAR", "panPatadaARB",
       "Patada"}}},
    {"Hit",
     "HItRutina",
     "HItAR",
     false,
     false,
     {{"salto", "panJumpinJacks", "panJumpinJacksBtn", "panJumpinJacksBtnLock", "panJumpinJacksAR",
       "panJumpinJacksARB", "JumpJaks"},
      {"saltocruz", "panJumps", "panJumpsBtn", "panJumpsBtnLock", "panJumpsAR", "panJumpsARB",
       "CrossJumps"},
      {"trotar", "panTrotara", "panTrotaraBtn", "panTrotaraBtnLock", "panTrotaraAR",
       "panTrotaraARB", "Trotar"},
      {"burpee", "panBurpees", "panBurpeesBtn", "panBurpeesBtnLock", "panBurpeesAR",
       "panBurpeesARB", "Burpees"}}},
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.type; }

// One screen's routine scene, its objects bound to the component through the registered field
// names as content binds them. Buttons start select shown, locked select hidden, AR hidden,
// locked AR shown: a mix no lock state produces.
struct CategoryScreen : testing::TestWithParam<ScreenCase> {
  World w;
  engine::Component* screen = nullptr;

  void SetUp() override {
    const ScreenCase& c = GetParam();
    // This runs again at every load, after SetUp has returned. Capturing c by reference still
    // holds then, because it refers to the test's parameter object and not to a local copy.
    w.scenes->Scene(c.routineScene, [this, &c](engine::Runtime& rt) {
      const engine::ComponentType* type = w.registry.Find(c.type);
      screen = &rt.CreateObject("Screen").AddComponent(*type);
      // Creates an object named after the field, sets its starting state and points the
      // component's field at it. Since object and field share one name, Active can later find the
      // object with the same string from the Row.
      auto bind = [&](const char* field, bool active) {
        // Rows without buttons pass nullptr for four of the five names, and those are skipped.
        if (field == nullptr) return;
        auto& object = rt.CreateObject(field);
        object.SetActive(active);
        const engine::FieldInfo* info = type->FindField(field);
        // In a lambda a fatal assertion leaves just the lambda, so a misspelt field is reported
        // and the remaining ones are still bound.
        ASSERT_NE(info, nullptr) << c.type << "." << field;
        // The address is taken to be that of an object reference, so a Row may name fields of that
        // kind and no other.
        static_cast<engine::RefBase*>(info->address(screen, &rt))->SetObject(&object);
      };
      for (const Row& row : c.rows) {
        bind(row.panel, false);
        bind(row.select, true);
        bind(row.selectLocked, false);
        bind(row.ar, false);
        bind(row.arLocked, true);
      }
    });
    // The routine scene is registered by now but not loaded; a test has to call Start before it
    // uses `screen`, Active or Press.
    w.Boot();
  }
  // Opens the screen as the menu's routine buttons do: the exercise stored, the hand-over marked.
  void Start(const std::string& ejercicio) {
    // All of this is stored before the load, because the screen reads it while starting. The first
    // frame then puts "EscenaCargada" back to 0.
    w.Prefs().SetString("Ejercicio", ejercicio);
    w.Prefs().SetInt("EscenaCargada", 1);
    w.Load(GetParam().routineScene);
    w.Frame();
  }
  // Reads the object's own flag. The path must name an object the scene built, so optional Row
  // names need their null check first.
  bool Active(const char* path) { return w.rt->FindPath(path)->ActiveSelf(); }
  std::set<std::string> ShownPanels() {
    std::set<std::string> shown;
    for (const Row& row : GetParam().rows) {
      if (Active(row.panel)) shown.insert(row.panel);
    }
    return shown;
  }
  // Calls a bound method as a button does; a string method gets `arg`.
  void Press(const char* method, const std::string& arg = "") {
    const engine::MethodInfo* m = w.registry.Find(GetParam().type)->FindMethod(method);
    ASSERT_NE(m, nullptr) << method;
    engine::MethodArg value;
    // The argument is passed on just to methods registered with a string parameter and dropped for
    // the others, so one call in a test fits screens whose methods differ in signature.
    if (m->arg == engine::ArgKind::String) value = arg;
    w.Press([&] { m->call(*screen, value); });
  }
};

TEST_P(CategoryScreen, StartShowsOnlyTheStoredExercisesSubPanelAndStoresItAgain) {
  const ScreenCase& c = GetParam();
  for (const Row& row : c.rows) {
    // The log is cleared for each row, since the expected lines are those of a single load.
    w.ClearLog();
    Start(row.id);
    EXPECT_EQ(ShownPanels(), std::set<std::string>{row.panel}) << row.id;
    EXPECT_EQ(w.Prefs().GetString("Ejercicio"), row.id);
    EXPECT_EQ(w.Stored("EscenaCargada"), engine::PrefValue(0));
    std::vector<std::string> log{
        "Se cargo LD", std::string("El nombre del la ejercicio es: ") + row.id, "Se cargo LD"};
    // Screens that write the record back log five lines in all, a further reload and then the
    // save; the others stop at three.
    if (c.savesOnStart) log.insert(log.end(), {"Se cargo LD", "SE SALVO"});
    EXPECT_THAT(w.Lines(), ElementsAreArray(log)) << row.id;
  }
}

// None of these ids is a row id in kScreens. "Abs" differs from the row "abs" just by its capital,
// so a comparison that ignored case would open a panel on the abdominal screen. The stored id must
// come through the start unchanged.
TEST_P(CategoryScreen, AnIdOfAnotherScreenShowsNoSubPanelAndStoresNothing) {
  for (const char* id : {"brazos", "", "Abs", "caminadora", "crossJumps"}) {
    Start(id);
    EXPECT_EQ(ShownPanels(), std::set<std::string>{}) << id;
    EXPECT_EQ(w.Prefs().GetString("Ejercicio"), id);
  }
}

// What a row's four buttons show, for a flag value.
struct Look {
  // Stored under the row's unlock key before the screen starts; the four flags are the visibility
  // expected afterwards.
  int value;
  bool select, selectLocked, ar, arLocked;
};
// The last entry has to repeat the starting states given to bind in SetUp, so change the two
// together. Because neither 1 nor 0 produces that mix, it shows that the screen left the buttons
// alone.
const Look kLooks[] = {
    {1, true, false, true, false},
    {0, false, true, false, true},
    {2, true, false, false, true},  // as the scene has them
};

TEST_P(CategoryScreen,
       EachRowShowsItsUnlockedOrLockedButtonsAndOtherValuesLeaveThemAsTheSceneHasThem) {
  const ScreenCase& c = GetParam();
  // Rotating the values over the rows gives every row every value, next to rows that differ.
  for (std::size_t shift = 0; shift < std::size(kLooks); ++shift) {
    // With shift 1, rows 0, 1 and 2 take entries 1, 2 and 0, which are the values 0, 2 and 1. A
    // fourth row wraps round to the same entry as row 0.
    auto lookOf = [&](std::size_t i) { return kLooks[(i + shift) % std::size(kLooks)]; };
    // The flags are written before Start, as the screen applies them when it starts. Each pass
    // reloads the scene, so the buttons are back in their starting mix.
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      if (c.rows[i].key) w.Prefs().SetInt(c.rows[i].key, lookOf(i).value);
    }
    Start(c.rows.front().id);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const Row& row = c.rows[i];
      // Leaves out the row without buttons, whose names are null and can't be looked up.
      if (!row.key) continue;
      const Look look = lookOf(i);
      EXPECT_EQ(Active(row.select), look.select) << row.id << " " << look.value;
      EXPECT_EQ(Active(row.selectLocked), look.selectLocked) << row.id << " " << look.value;
      EXPECT_EQ(Active(row.ar), look.ar) << row.id << " " << look.value;
      EXPECT_EQ(Active(row.arLocked), look.arLocked) << row.id << " " << look.value;
    }
  }
}

TEST_P(CategoryScreen, ASelectButtonShowsItsSubPanelAndMakesItTheCurrentExercise) {
  const ScreenCase& c = GetParam();
  const Row& first = c.rows.front();
  const Row& last = c.rows.back();
  Start(first.id);
  // Drops the lines logged by Start, so that the comparison at the end sees the press alone.
  w.ClearLog();
  // The method has this name on all five screens, whatever the category. First and last rows
  // differ on each of them, so the panel really has to change.
  Press("HideCanvasAbs", last.id);
  EXPECT_EQ(ShownPanels(), std::set<std::string>{last.panel});
  EXPECT_EQ(w.Prefs().GetString("Ejercicio"), last.id);
  EXPECT_EQ(w.Data().ejercicio, last.id);
  // The log names the exercise shown before the press.
  EXPECT_THAT(w.Lines(), ElementsAre(std::string("El nombre del la ejercicio es: ") + first.id,
                                     "Se cargo LD"));
}

TEST_P(CategoryScreen, TheARButtonOpensTheCategorysARSceneAndTheMenuWillReopenHomeRoutines) {
  const ScreenCase& c = GetParam();
  const Row& last = c.rows.back();
  Start(last.id);
  // A different section is stored first, so finding "rutinaCasaC" afterwards proves that the
  // button wrote it. "EscenaCargada" needs no such step, as starting the screen left it at 0.
  w.Prefs().SetString("Panel", "menuPrincipalC");
  Press("LoadScene");
  EXPECT_EQ(w.SceneName(), c.arScene);
  EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1);
  EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaCasaC");
  EXPECT_EQ(w.Data().panel, "rutinaCasaC");
  EXPECT_EQ(w.Prefs().GetString("Ejercicio"), last.id);
}

TEST_P(CategoryScreen, TheMenuButtonGoesBackToMenuLeavingPanelAndEjercicio) {
  const ScreenCase& c = GetParam();
  Start(c.rows.front().id);
  w.Prefs().SetString("Panel", "rutinaCasaC");
  w.ClearLog();
  const auto* method = w.registry.Find(c.type)->FindMethod("LoadSceneNormal");
  // The screen that saves on start is also the one whose method takes a string; pressing it must
  // fit the registered signature.
  EXPECT_EQ(method->arg, c.savesOnStart ? engine::ArgKind::String : engine::ArgKind::None);
  // Where the argument is accepted it must still not be stored: on the abdominal screen the
  // exercise stays "abs" although "plancha" is passed.
  Press("LoadSceneNormal", "plancha");
  EXPECT_EQ(w.SceneName(), "Menu");
  EXPECT_EQ(w.Prefs().GetInt("EscenaCargada"), 1);
  EXPECT_EQ(w.Prefs().GetString("Panel"), "rutinaCasaC");
  EXPECT_EQ(w.Prefs().GetString("Ejercicio"), c.rows.front().id);
  if (c.reloadsBeforeMenu) {
    EXPECT_THAT(w.Lines(), ElementsAre("Se cargo LD"));
  } else {
    EXPECT_THAT(w.Lines(), ElementsAre());
  }
}

TEST_P(CategoryScreen, OnlyTheAbdominalScreenWritesTheRecordBackWhenItStarts) {
  const ScreenCase& c = GetParam();
  Start(c.rows.front().id);
  std::set<std::string> keys;
  // Just the key names are collected, so this checks which entries exist and not what they hold.
  for (const auto& [key, value] : w.Prefs().All()) keys.insert(key);
  // The controller's first frame wrote "Panel" and "EscenaCargada" already.
  std::set<std::string> expected{"EscenaCargada", "Ejercicio", "Panel"};
  if (c.savesOnStart) {
    expected.insert("Usuario");
    for (const auto& row : app::catalogue::kUnlockKeys) expected.insert(std::string(row.key));
  }
  // Whole sets are compared, so an extra key fails the test as much as a missing one.
  EXPECT_EQ(keys, expected);
}

// The generator names each instance after its component type; GoogleTest needs those names to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Screens, CategoryScreen, testing::ValuesIn(kScreens),
                         [](const auto& c) { return std::string(c.param.type); });

// The app's own row tables answer to the catalogue's exercises of each category, in order.
TEST(CategoryTables, RowIdsAreTheCategorysExercisesInOrder) {
  namespace cat = app::catalogue;
  // Copies the ids into strings so that two tables with different row types can be compared.
  // Vector equality then covers number, order and spelling at once.
  auto ids = [](const auto& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.emplace_back(row.id);
    return out;
  };
  auto catalogueIds = [](cat::Category category) {
    std::vector<std::string> out;
    for (const auto& e : cat::ExercisesOf(category)) out.emplace_back(e.id);
    return out;
  };
  EXPECT_EQ(ids(app::CategoryTable<app::Abs>::kRows), catalogueIds(cat::Category::kAbs));
  EXPECT_EQ(ids(app::CategoryTable<app::Brazos>::kRows), catalogueIds(cat::Category::kBrazos));
  EXPECT_EQ(ids(app::CategoryTable<app::Calentar>::kRows), catalogueIds(cat::Category::kCalentar));
  EXPECT_EQ(ids(app::CategoryTable<app::Gluteos>::kRows), catalogueIds(cat::Category::kGluteos));
  EXPECT_EQ(ids(app::CategoryTable<app::Hit>::kRows), catalogueIds(cat::Category::kHit));
}

}  // namespace
