#include "app/state/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace cat = app::catalogue;
using cat::Category;
using std::optional;
using std::string_view;
constexpr std::nullopt_t kNone = std::nullopt;

std::string Quoted(string_view id) { return "id \"" + std::string(id) + "\""; }

// --- Routers ---------------------------------------------------------------------------------

struct RouteCase {
  string_view id;
  optional<string_view> menu, workout, tutorial, countdown;  // routers A, B, C, D
};

// Every id the routers know, plus near misses that none of them may know.
const RouteCase kRouteCases[] = {
    {"abs", "AbsRutina", "AbsRutina", "AbsAR", "AbsRutina"},
    {"bicicleta", "AbsRutina", "AbsRutina", "AbsAR", "AbsRutina"},
    {"plancha", "AbsRutina", "AbsRutina", "AbsAR", "AbsRutina"},
    {"lagartija", "BrazosRutina", "BrazosRutina", "BrazosAR", "BrazosRutina"},
    {"brazo", kNone, "BrazosRutina", "BrazosAR", kNone},
    {"fondo", kNone, "BrazosRutina", "BrazosAR", kNone},
    {"brazos", "BrazosRutina", kNone, kNone, "BrazosRutina"},
    {"fondos", "BrazosRutina", kNone, kNone, "BrazosRutina"},
    {"sentadilla", "GluteosRutina", "GluteosRutina", "GluteosAR", "GluteosRutina"},
    {"elevaPie", "GluteosRutina", "GluteosRutina", "GluteosAR", "GluteosRutina"},
    {"patada", "GluteosRutina", "GluteosRutina", "GluteosAR", "GluteosRutina"},
    {"flexionT", "CalentRutina", "CalentRutina", "CalentAR", kNone},
    {"flexionP", kNone, "CalentRutina", "CalentAR", kNone},
    {"caminar", kNone, "CalentRutina", "CalentAR", kNone},
    {"salto", "HItRutina", "HItRutina", "HItRutina", "HItRutina"},
    {"saltocruz", "HItRutina", "HItRutina", "HItRutina", "HItRutina"},
    {"crossJumps", "HItRutina", "HItRutina", "HItRutina", "HItRutina"},
    {"trotar", "HItRutina", "HItRutina", "HItRutina", "HItRutina"},
    {"burpee", "HItRutina", "HItRutina", "HItRutina", "HItRutina"},
    {"pressPecho", "PressPechoRutina", "PressPechoAR", "PressPechoAR", kNone},
    {"remadora", "RemadoraRutina", "RemadoraAR", "RemadoraAR", kNone},
    {"pressHombro", "PressHombroRutina", "PressHombroAR", "PressHombroAR", kNone},
    {"caminadora", "CaminadoraRutina", "CaminadoraAR", "CaminadoraAR", kNone},
    {"contractorPecho", "ContractorPechoRutina", "ContractorPechoAR", "ContractorPechoAR", kNone},
    {"", kNone, kNone, kNone, kNone},
    {"Abs", kNone, kNone, kNone, kNone},
    {"abs ", kNone, kNone, kNone, kNone},
    {"CrossJumps", kNone, kNone, kNone, kNone},
    {"Brazos", kNone, kNone, kNone, kNone},
    {"HItRutina", kNone, kNone, kNone, kNone},
    {"yoga", kNone, kNone, kNone, kNone},
};

TEST(Routers, EachRouterOpensTheSceneItsListGivesAndNothingElse) {
  for (const RouteCase& c : kRouteCases) {
    SCOPED_TRACE(Quoted(c.id));
    EXPECT_EQ(cat::MenuRoute(c.id), c.menu);
    EXPECT_EQ(cat::WorkoutRoute(c.id), c.workout);
    EXPECT_EQ(cat::TutorialRoute(c.id), c.tutorial);
    EXPECT_EQ(cat::CountdownRoute(c.id), c.countdown);
  }
}

TEST(Routers, NoTableHoldsAnIdBeyondItsListOrTwice) {
  struct Router {
    const char* name;
    std::span<const cat::Entry> table;
    optional<string_view> RouteCase::*column;
  };
  const Router routers[] = {
      {"A", cat::kMenuRoutes, &RouteCase::menu},
      {"B", cat::kWorkoutRoutes, &RouteCase::workout},
      {"C", cat::kTutorialRoutes, &RouteCase::tutorial},
      {"D", cat::kCountdownRoutes, &RouteCase::countdown},
  };
  for (const Router& router : routers) {
    SCOPED_TRACE(std::string("router ") + router.name);
    std::set<string_view> seen;
    for (const cat::Entry& entry : router.table) {
      SCOPED_TRACE(Quoted(entry.id));
      EXPECT_TRUE(seen.insert(entry.id).second) << "listed twice";
      const RouteCase* c = std::find_if(std::begin(kRouteCases), std::end(kRouteCases),
                                        [&](const RouteCase& rc) { return rc.id == entry.id; });
      ASSERT_NE(c, std::end(kRouteCases)) << "not an id this router knows";
      EXPECT_EQ(c->*router.column, optional<string_view>(entry.value));
    }
  }
}

// --- Home exercises, categories and machines --------------------------------------------------

TEST(Catalogue, HomeExercisesCarryEveryValueKeyedByTheirId) {
  struct Row {
    Category category;
    string_view id, key, field, parameter, start, stop, clip;
    optional<string_view> title, finishing;
  };
  const Row expected[] = {
      {Category::kAbs, "abs", "Abss", "abss", "abdominales", "HacerAbdominales",
       "DescansoAbdominales", "audioAbs", "1. Abdominales comunes", "Bicicleta"},
      {Category::kAbs, "bicicleta", "Bicicleta", "bicicleta", "bici", "HacerAbsbici",
       "DescansoAbsbici", "audioBicicleta", "2. Abdominales de bicileta o cruzadas", "Plancha"},
      {Category::kAbs, "plancha", "Plancha", "plancha", "plancha", "HacerPlancha",
       "DescansoPlancha", "audioPlancha", "3. Plancha", "Lagartija"},
      {Category::kBrazos, "lagartija", "Lagartija", "lagartija", "lagartija", "HacerLagartija",
       "DescansoLagartija", "audioLagartija", "1. Lagartijas / Flexiones ", "BrazoLat"},
      {Category::kBrazos, "brazo", "BrazoLat", "brazoLat", "brazo", "HacerBrazoLat",
       "DescansoBrazoLat", "audioBbrazo", kNone, "Fondo"},
      {Category::kBrazos, "fondo", "Fondo", "fondo", "fondo", "HacerFondo", "DescansoFondo",
       "audioFondo", "3. Fondos", "Sentadilla"},
      {Category::kGluteos, "sentadilla", "Sentadilla", "sentadilla", "sentadilla",
       "HacerSentadilla", "DescansoSentadilla", "audioSentadilla", "1. Sentadillas", "Pierna"},
      {Category::kGluteos, "elevaPie", "Pierna", "pierna", "elevaPie", "HacerPierna",
       "DescansoPierna", "audioElevaPie", "2. Elevaciones de pierna", "Patada"},
      {Category::kGluteos, "patada", "Patada", "patada", "patada", "HacerPatada", "DescansoPatada",
       "audioPatada", "3. Patadas laterales", "FlexionT"},
      {Category::kCalentar, "flexionT", "FlexionT", "flexionT", "flexionT", "HacerFlexionT",
       "DescansoFlexionT", "audioFlexionT", "1. Estiramiento de brazos y flexión del tronco",
       "FlexionP"},
      {Category::kCalentar, "flexionP", "FlexionP", "flexionP", "flexionP", "HacerFlexionP",
       "DescansoFlexionP", "audioFlexionP", "2. Flexión y estiramiento de piernas", "Caminar"},
      {Category::kCalentar, "caminar", "Caminar", "caminar", "caminar", "HacerCaminar",
       "DescansoCaminar", "audioCaminar", "3. Caminar", "JumpJaks"},
      {Category::kHit, "salto", "JumpJaks", "jumpJaks", "salto", "HacerSalto", "DescansoSalto",
       "audioSalto", "1. Jumping Jacks", "CrossJumps"},
      {Category::kHit, "saltocruz", "CrossJumps", "crossJumps", "saltocruz", "HacerSaltocruz",
       "DescansoSaltocruz", "audioSaltocruz", "2. Cross Jumps", "Trotar"},
      {Category::kHit, "trotar", "Trotar", "trotar", "trotar", "HacerTrotar", "DescansoTrotar",
       "audioTrotar", "3. Correr / trotar", "Burpees"},
      {Category::kHit, "burpee", "Burpees", "burpees", "burpee", "Brupee", "DescansoBrupee",
       "audioBurpee", "4. Burpuees", kNone},
  };
  ASSERT_EQ(cat::kHomeExercises.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Row& want = expected[i];
    const cat::HomeExercise& got = cat::kHomeExercises[i];
    SCOPED_TRACE(Quoted(want.id));
    EXPECT_EQ(got.category, want.category);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.unlockKey, want.key);
    EXPECT_EQ(got.field, want.field);
    EXPECT_EQ(got.parameter, want.parameter);
    EXPECT_EQ(got.startMethod, want.start);
    EXPECT_EQ(got.stopMethod, want.stop);
    EXPECT_EQ(got.clipField, want.clip);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.finishingSets, want.finishing);
    EXPECT_EQ(cat::FindExercise(want.id), &got);
    EXPECT_EQ(cat::FieldOfUnlockKey(got.unlockKey), optional<string_view>(got.field));
  }
}

TEST(Catalogue, CategoriesListTheirScreensScenesAudioAndExercisesInRowOrder) {
  struct Row {
    Category category;
    string_view screen, routine, ar, audio;
    std::vector<string_view> ids;
  };
  const Row expected[] = {
      {Category::kAbs, "Abs", "AbsRutina", "AbsAR", "AudioCtrl", {"abs", "bicicleta", "plancha"}},
      {Category::kBrazos,
       "Brazos",
       "BrazosRutina",
       "BrazosAR",
       "AudioCtrlBrazo",
       {"lagartija", "brazo", "fondo"}},
      {Category::kGluteos,
       "Gluteos",
       "GluteosRutina",
       "GluteosAR",
       "AudioCtrlGluteos",
       {"sentadilla", "elevaPie", "patada"}},
      {Category::kCalentar,
       "Calentar",
       "CalentRutina",
       "CalentAR",
       "AudioCtrlCalenta",
       {"flexionT", "flexionP", "caminar"}},
      {Category::kHit,
       "Hit",
       "HItRutina",
       "HItAR",
       "AudioCtrlHit",
       {"salto", "saltocruz", "trotar", "burpee"}},
  };
  ASSERT_EQ(cat::kHomeCategories.size(), std::size(expected));
  std::size_t exercises = 0;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Row& want = expected[i];
    const cat::HomeCategory& got = cat::HomeCategoryOf(want.category);
    SCOPED_TRACE(std::string(want.screen));
    EXPECT_EQ(&got, &cat::kHomeCategories[i]);
    EXPECT_EQ(got.category, want.category);
    EXPECT_EQ(got.screen, want.screen);
    EXPECT_EQ(got.routineScene, want.routine);
    EXPECT_EQ(got.arScene, want.ar);
    EXPECT_EQ(got.audio, want.audio);
    std::vector<string_view> ids;
    for (const cat::HomeExercise& row : cat::ExercisesOf(want.category)) ids.push_back(row.id);
    EXPECT_EQ(ids, want.ids);
    exercises += ids.size();
  }
  EXPECT_EQ(exercises, cat::kHomeExercises.size());
}

TEST(Catalogue, MachinesListTheirScreensAndScenes) {
  const cat::Machine expected[] = {
      {"caminadora", "Caminadora", "CaminadoraRutina", "CaminadoraAR"},
      {"remadora", "Remadora", "RemadoraRutina", "RemadoraAR"},
      {"pressPecho", "PressPecho", "PressPechoRutina", "PressPechoAR"},
      {"pressHombro", "PressHombro", "PressHombroRutina", "PressHombroAR"},
      {"contractorPecho", "ContractorPecho", "ContractorPechoRutina", "ContractorPechoAR"},
  };
  ASSERT_EQ(cat::kMachines.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const cat::Machine& want = expected[i];
    const cat::Machine* got = cat::FindMachine(want.id);
    SCOPED_TRACE(Quoted(want.id));
    ASSERT_EQ(got, &cat::kMachines[i]);
    EXPECT_EQ(got->screen, want.screen);
    EXPECT_EQ(got->routineScene, want.routineScene);
    EXPECT_EQ(got->arScene, want.arScene);
    EXPECT_EQ(cat::FindExercise(want.id), nullptr);
  }
  EXPECT_EQ(cat::FindMachine(""), nullptr);
  EXPECT_EQ(cat::FindMachine("Caminadora"), nullptr);
  EXPECT_EQ(cat::kMachineAudio, "AudioCtrlPressPecho");
  EXPECT_EQ(cat::kMachineAudioClip, "audioScene");
}

// Which component acts on which id: category screen (HideCanvasAbs) and audio (CambiarAudio) of
// the category named, coach (Ejercicios), title (NameEjer) and finishing (CtrTiempo).
TEST(Recognition, EachConsumerActsOnExactlyItsIds) {
  struct Row {
    string_view id;
    optional<Category> screenAndAudio;
    bool coach, title, finishing;
  };
  const Row expected[] = {
      {"abs", Category::kAbs, true, true, true},
      {"bicicleta", Category::kAbs, true, true, true},
      {"plancha", Category::kAbs, true, true, true},
      {"lagartija", Category::kBrazos, true, true, true},
      {"brazo", Category::kBrazos, true, false, true},
      {"brazos", kNone, false, true, false},
      {"fondo", Category::kBrazos, true, true, true},
      {"fondos", kNone, false, false, false},
      {"sentadilla", Category::kGluteos, true, true, true},
      {"elevaPie", Category::kGluteos, true, true, true},
      {"patada", Category::kGluteos, true, true, true},
      {"flexionT", Category::kCalentar, true, true, true},
      {"flexionP", Category::kCalentar, true, true, true},
      {"caminar", Category::kCalentar, true, true, true},
      {"salto", Category::kHit, true, true, true},
      {"saltocruz", Category::kHit, true, true, true},
      {"trotar", Category::kHit, true, true, true},
      {"crossJumps", kNone, false, false, false},
      {"burpee", Category::kHit, true, true, false},
      // The machines' audio plays whatever the id; the category controllers ignore them.
      {"caminadora", kNone, false, false, false},
      {"remadora", kNone, false, false, false},
      {"pressPecho", kNone, false, false, false},
      {"pressHombro", kNone, false, false, false},
      {"contractorPecho", kNone, false, false, false},
      {"", kNone, false, false, false},
      {"Abs", kNone, false, false, false},
  };
  for (const Row& want : expected) {
    SCOPED_TRACE(Quoted(want.id));
    for (const cat::HomeCategory& category : cat::kHomeCategories) {
      const bool acts = cat::FindExercise(category.category, want.id) != nullptr;
      EXPECT_EQ(acts, want.screenAndAudio == category.category) << category.screen;
    }
    EXPECT_EQ(cat::FindExercise(want.id) != nullptr, want.coach);
    EXPECT_EQ(cat::TitleFor(want.id).has_value(), want.title);
    EXPECT_EQ(cat::FinishingKeyFor(want.id).has_value(), want.finishing);
  }
}

// --- Finishing chain ---------------------------------------------------------------------------

TEST(Finishing, ChainWalksAllSixteenExercisesAcrossTheCategories) {
  std::vector<string_view> walked;
  const cat::HomeExercise* exercise = cat::FindExercise("abs");
  while (exercise != nullptr && walked.size() <= cat::kHomeExercises.size()) {
    walked.push_back(exercise->id);
    const optional<string_view> key = cat::FinishingKeyFor(exercise->id);
    EXPECT_EQ(key, exercise->finishingSets) << exercise->id;
    if (!key) break;
    const auto next = std::find_if(cat::kHomeExercises.begin(), cat::kHomeExercises.end(),
                                   [&](const cat::HomeExercise& e) { return e.unlockKey == *key; });
    ASSERT_NE(next, cat::kHomeExercises.end()) << *key;
    exercise = &*next;
  }
  const std::vector<string_view> expected = {"abs",    "bicicleta", "plancha",    "lagartija",
                                             "brazo",  "fondo",     "sentadilla", "elevaPie",
                                             "patada", "flexionT",  "flexionP",   "caminar",
                                             "salto",  "saltocruz", "trotar",     "burpee"};
  EXPECT_EQ(walked, expected);
}

TEST(Finishing, TableSetsTheNextKeyAndNeverAbss) {
  const std::pair<string_view, optional<string_view>> expected[] = {
      {"abs", "Bicicleta"},     {"bicicleta", "Plancha"},
      {"plancha", "Lagartija"}, {"lagartija", "BrazoLat"},
      {"brazo", "Fondo"},       {"fondo", "Sentadilla"},
      {"sentadilla", "Pierna"}, {"elevaPie", "Patada"},
      {"patada", "FlexionT"},   {"flexionT", "FlexionP"},
      {"flexionP", "Caminar"},  {"caminar", "JumpJaks"},
      {"salto", "CrossJumps"},  {"saltocruz", "Trotar"},
      {"trotar", "Burpees"},    {"burpee", kNone},
      {"crossJumps", kNone},    {"brazos", kNone},
      {"fondos", kNone},        {"caminadora", kNone},
      {"pressPecho", kNone},    {"", kNone},
      {"Abs", kNone},           {"Plancha", kNone},
  };
  for (const auto& [id, key] : expected) EXPECT_EQ(cat::FinishingKeyFor(id), key) << Quoted(id);
  EXPECT_EQ(cat::kFinishing.size(), 15u);
  for (const cat::Entry& entry : cat::kFinishing) {
    EXPECT_NE(entry.value, "Abss");
    EXPECT_NE(entry.value, "Calentamiento");
  }
}

// --- Titles ------------------------------------------------------------------------------------

TEST(Titles, TableIsKeyedByTheIdsNameEjerKnowsInItsOrder) {
  const std::vector<std::pair<string_view, string_view>> expected = {
      {"abs", "1. Abdominales comunes"},
      {"bicicleta", "2. Abdominales de bicileta o cruzadas"},
      {"plancha", "3. Plancha"},
      {"lagartija", "1. Lagartijas / Flexiones "},
      {"brazos", "2. Brazos lateralesa"},
      {"fondo", "3. Fondos"},
      {"sentadilla", "1. Sentadillas"},
      {"elevaPie", "2. Elevaciones de pierna"},
      {"patada", "3. Patadas laterales"},
      {"salto", "1. Jumping Jacks"},
      {"saltocruz", "2. Cross Jumps"},
      {"trotar", "3. Correr / trotar"},
      {"burpee", "4. Burpuees"},
      {"flexionT", "1. Estiramiento de brazos y flexión del tronco"},
      {"flexionP", "2. Flexión y estiramiento de piernas"},
      {"caminar", "3. Caminar"},
  };
  std::vector<std::pair<string_view, string_view>> table;
  for (const cat::Entry& entry : cat::kTitles) table.emplace_back(entry.id, entry.value);
  EXPECT_EQ(table, expected);
  for (const auto& [id, title] : expected) EXPECT_EQ(cat::TitleFor(id), title);
}

TEST(Titles, BrazoAndFondosHaveNoTitleAndTheExerciseRowsAgree) {
  for (string_view id : {"brazo", "fondos", "crossJumps", "caminadora", "", "Abs", "Brazos"})
    EXPECT_EQ(cat::TitleFor(id), kNone) << Quoted(id);
  EXPECT_EQ(cat::TitleFor("lagartija").value_or("").back(), ' ');
  for (const cat::HomeExercise& exercise : cat::kHomeExercises)
    EXPECT_EQ(exercise.title, cat::TitleFor(exercise.id)) << Quoted(exercise.id);
}

// --- Unlock keys -------------------------------------------------------------------------------

TEST(UnlockKeys, SeedingAndLoadingUseTheirOwnOrders) {
  const std::vector<string_view> seed = {
      "Abss",          "Bicicleta", "Plancha",    "Lagartija", "BrazoLat", "Fondo",
      "Sentadilla",    "Pierna",    "Patada",     "FlexionT",  "FlexionP", "Caminar",
      "Calentamiento", "JumpJaks",  "CrossJumps", "Trotar",    "Burpees"};
  const std::vector<string_view> load = {
      "BrazoLat",      "Fondo",    "Abss",       "Bicicleta", "Plancha",  "Lagartija",
      "Sentadilla",    "Pierna",   "Patada",     "FlexionT",  "FlexionP", "Caminar",
      "Calentamiento", "JumpJaks", "CrossJumps", "Trotar",    "Burpees"};
  EXPECT_EQ(std::vector<string_view>(cat::kSeedOrder.begin(), cat::kSeedOrder.end()), seed);
  EXPECT_EQ(std::vector<string_view>(cat::kLoadOrder.begin(), cat::kLoadOrder.end()), load);
}

TEST(UnlockKeys, EachKeyMirrorsOneGameDataFieldInDeclaredOrder) {
  const std::vector<std::pair<string_view, string_view>> expected = {
      {"Abss", "abss"},
      {"Bicicleta", "bicicleta"},
      {"Plancha", "plancha"},
      {"Lagartija", "lagartija"},
      {"BrazoLat", "brazoLat"},
      {"Fondo", "fondo"},
      {"Sentadilla", "sentadilla"},
      {"Pierna", "pierna"},
      {"Patada", "patada"},
      {"FlexionT", "flexionT"},
      {"FlexionP", "flexionP"},
      {"Caminar", "caminar"},
      {"Calentamiento", "calentamiento"},
      {"JumpJaks", "jumpJaks"},
      {"CrossJumps", "crossJumps"},
      {"Trotar", "trotar"},
      {"Burpees", "burpees"},
  };
  std::vector<std::pair<string_view, string_view>> table;
  for (const cat::UnlockKey& row : cat::kUnlockKeys) table.emplace_back(row.key, row.field);
  EXPECT_EQ(table, expected);
  for (const auto& [key, field] : expected) EXPECT_EQ(cat::FieldOfUnlockKey(key), field);
  for (string_view key : {"abss", "Abs", "Burpee", "", "Ejercicio"})
    EXPECT_EQ(cat::FieldOfUnlockKey(key), kNone) << Quoted(key);
  // "Calentamiento" is the one key of no exercise.
  for (const cat::HomeExercise& exercise : cat::kHomeExercises)
    EXPECT_NE(exercise.unlockKey, "Calentamiento");
}

// --- Level buttons and names ---------------------------------------------------------------

TEST(LevelButtons, ObjectNamesSelectTheirAbdominalExercise) {
  const std::pair<string_view, optional<string_view>> expected[] = {
      {"Abss", "abs"},        {"bicicleta", "bicicleta"},
      {"plancha", "plancha"}, {"Bicicleta", kNone},
      {"Plancha", kNone},     {"abs", kNone},
      {"abss", kNone},        {"", kNone},
      {"lagartija", kNone},
  };
  for (const auto& [name, id] : expected) EXPECT_EQ(cat::LevelExerciseFor(name), id) << name;
  EXPECT_EQ(cat::kLevelButtons.size(), 3u);
}

TEST(Names, ScenesKeysAndSectionsAreSpelledAsStored) {
  namespace scenes = cat::scenes;
  namespace keys = cat::keys;
  namespace sections = cat::sections;
  const std::pair<string_view, string_view> expected[] = {
      {scenes::kMenu, "Menu"},
      {scenes::kSelectTiempo, "SelectTiempo"},
      {scenes::kCronometro, "Cronometro"},
      {scenes::kZoomableMap, "ZoomableMap"},
      {scenes::kPOIPlacement, "POIPlacement"},
      {keys::kEjercicio, "Ejercicio"},
      {keys::kPanel, "Panel"},
      {keys::kUsuario, "Usuario"},
      {keys::kTiempoDeEjecucion, "TiempoDeEjecucion"},
      {keys::kEjercicioTerminado, "EjercicioTerminado"},
      {keys::kEscenaCargada, "EscenaCargada"},
      {keys::kFirstBoot, "FirstBoot"},
      {sections::kMenuPrincipalC, "menuPrincipalC"},
      {sections::kRutinaCasaC, "rutinaCasaC"},
      {sections::kRutinaAireLibreC, "rutinaAireLibreC"},
      {sections::kCalculadoraC, "calculadoraC"},
      {sections::kTipsC, "tipsC"},
      {sections::kMconfiguracionC, "mconfiguracionC"},
      {sections::kAcercaAppC, "acercaAppC"},
      {sections::kContactoC, "contactoC"},
  };
  for (const auto& [constant, text] : expected) EXPECT_EQ(constant, text);
}

}  // namespace
