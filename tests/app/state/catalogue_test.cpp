/*
 * Pins the catalogue tables, which tie exercise ids to scenes, categories, titles, unlock keys and
 * level buttons, by comparing them with lists written out here. Lookups are checked with known ids
 * and with near misses such as wrong case, a trailing space or a plural. Several tests also walk
 * the tables themselves, so that an added or repeated row fails even when the lookups still answer
 * correctly. The id sets differ on purpose between consumers, so a change to one table should be
 * matched in its own expectation and not copied to the others.
 */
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
// Short enough to keep the tables in columns; it converts to an empty optional of whichever type
// the column has.
constexpr std::nullopt_t kNone = std::nullopt;

// The quotes make the empty id and the trailing space of "abs " visible in a failure message.
std::string Quoted(string_view id) { return "id \"" + std::string(id) + "\""; }

// --- Routers ---------------------------------------------------------------------------------

struct RouteCase {
  string_view id;
  // The four columns don't follow from one another. "brazo" is known to B and C but "brazos" to A
  // and D; a machine opens its routine scene through A and its AR scene through B and C; and
  // "salto" opens HItRutina even through C, where the other home exercises get an AR scene.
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

// Goes from id to scene, so it can't notice a table entry whose id has no row here; the next test
// goes the other way, from table to rows, and closes that gap.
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
    // A pointer to member picks the column that belongs to the table, so one loop can serve the
    // four routers.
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
      // insert() reports false for an id already seen. A lookup gives back one scene per id, so it
      // could not reveal the second entry.
      EXPECT_TRUE(seen.insert(entry.id).second) << "listed twice";
      const RouteCase* c = std::find_if(std::begin(kRouteCases), std::end(kRouteCases),
                                        [&](const RouteCase& rc) { return rc.id == entry.id; });
      // Must be an ASSERT: the next line dereferences `c`, and the end pointer refers to no row.
      ASSERT_NE(c, std::end(kRouteCases)) << "not an id this router knows";
      // Fails as well when the id is known but its column is empty, that is, when an entry sits in
      // the wrong router's table.
      EXPECT_EQ(c->*router.column, optional<string_view>(entry.value));
    }
  }
}

// --- Home exercises, categories and machines --------------------------------------------------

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
  // Checked before the loop because the loop indexes kHomeCategories by the position in
  // `expected`.
  ASSERT_EQ(cat::kHomeCategories.size(), std::size(expected));
  std::size_t exercises = 0;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Row& want = expected[i];
    const cat::HomeCategory& got = cat::HomeCategoryOf(want.category);
    SCOPED_TRACE(std::string(want.screen));
    // Compares addresses: the lookup must return the table's own row, and the table must keep the
    // categories in this order.
    EXPECT_EQ(&got, &cat::kHomeCategories[i]);
    EXPECT_EQ(got.category, want.category);
    EXPECT_EQ(got.screen, want.screen);
    EXPECT_EQ(got.routineScene, want.routine);
    EXPECT_EQ(got.arScene, want.ar);
    EXPECT_EQ(got.audio, want.audio);
    std::vector<string_view> ids;
    // The order matters as well as the content, since the ids are compared as vectors.
    for (const cat::HomeExercise& row : cat::ExercisesOf(want.category)) ids.push_back(row.id);
    EXPECT_EQ(ids, want.ids);
    exercises += ids.size();
  }
  // The categories add up to 3 + 3 + 3 + 3 + 4 = 16. If the table held more, some exercise would
  // belong to none of the five categories and never show up in the loop above.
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
    // Besides fixing the row's position, this rules out null before `got` is dereferenced below.
    ASSERT_EQ(got, &cat::kMachines[i]);
    EXPECT_EQ(got->screen, want.screen);
    EXPECT_EQ(got->routineScene, want.routineScene);
    EXPECT_EQ(got->arScene, want.arScene);
    // Machines and home exercises are separate sets of ids, so a machine's id must not be found as
    // an exercise.
    EXPECT_EQ(cat::FindExercise(want.id), nullptr);
  }
  EXPECT_EQ(cat::FindMachine(""), nullptr);
  // "Caminadora" is the screen name and "caminadora" the id; the lookup respects case.
  EXPECT_EQ(cat::FindMachine("Caminadora"), nullptr);
  // The machine rows have no audio column: one object name and one clip name stand beside the
  // table.
  EXPECT_EQ(cat::kMachineAudio, "AudioCtrlPressPecho");
  EXPECT_EQ(cat::kMachineAudioClip, "audioScene");
}

// Which component acts on which id: category screen (HideCanvasAbs) and audio (CambiarAudio) of
// the category named, coach (Ejercicios), title (NameEjer) and finishing (CtrTiempo).
TEST(Recognition, EachConsumerActsOnExactlyItsIds) {
  struct Row {
    string_view id;
    optional<Category> screenAndAudio;
    // Three separate flags because the sets differ: "brazo" has a coach and a finishing key but no
    // title, "brazos" has just a title, and "burpee" has no finishing key because nothing follows
    // it.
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
    // Goes through the five categories for each id, so an exercise has to act in its own category
    // and also stay inactive in the other four.
    for (const cat::HomeCategory& category : cat::kHomeCategories) {
      const cat::HomeExercise* row = cat::FindExercise(want.id);
      const bool acts = row != nullptr && row->category == category.category;
      // An empty optional equals no category, so for an id such as "brazos" the expected value is
      // false on each pass.
      EXPECT_EQ(acts, want.screenAndAudio == category.category) << category.screen;
    }
    // The coach has no lookup of its own here: its ids are exactly those that FindExercise knows.
    EXPECT_EQ(cat::FindExercise(want.id) != nullptr, want.coach);
    EXPECT_EQ(cat::TitleFor(want.id).has_value(), want.title);
    EXPECT_EQ(cat::FinishingKeyFor(want.id).has_value(), want.finishing);
  }
}

// --- Finishing chain ---------------------------------------------------------------------------

TEST(Finishing, ChainWalksAllSixteenExercisesAcrossTheCategories) {
  // Follows the unlocking order: finishing an exercise yields a key, and the exercise with that
  // unlockKey comes next. "abs" gives "Bicicleta", which leads to the row "bicicleta", and so on
  // until "burpee", which gives no key.
  std::vector<string_view> walked;
  const cat::HomeExercise* exercise = cat::FindExercise("abs");
  // The size limit ends the walk if the keys ever form a loop: it stops at 17 entries, one more
  // than the 16 exercises, and the final comparison fails instead of the test hanging.
  while (exercise != nullptr && walked.size() <= cat::kHomeExercises.size()) {
    walked.push_back(exercise->id);
    const optional<string_view> key = cat::FinishingKeyFor(exercise->id);
    // The lookup by id and the row's own column must agree, or the walk would follow a different
    // chain from the one the table states.
    EXPECT_EQ(key, exercise->finishingSets) << exercise->id;
    if (!key) break;
    const auto next = std::find_if(cat::kHomeExercises.begin(), cat::kHomeExercises.end(),
                                   [&](const cat::HomeExercise& e) { return e.unlockKey == *key; });
    // Stops the test before the end iterator is dereferenced, as happens when a key belongs to no
    // exercise.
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
  // The rows without a key are the last exercise, ids that only other tables know, machines, and
  // names of the wrong kind: "Abs" is a screen and "Plancha" an unlock key.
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
  // Covers the whole table and not just the ids listed above. "Abss" would lead back to the start
  // of the chain, and "Calentamiento" unlocks no exercise, so the chain would break there;
  // "caminar" goes straight to "JumpJaks". The empty value of "burpee" differs from both and
  // passes.
  for (const cat::HomeExercise& exercise : cat::kHomeExercises) {
    EXPECT_NE(exercise.finishingSets, optional<string_view>("Abss"));
    EXPECT_NE(exercise.finishingSets, optional<string_view>("Calentamiento"));
  }
}

// --- Titles ------------------------------------------------------------------------------------

TEST(Titles, BrazoAndFondosHaveNoTitleAndBrazosHasBrazosTitle) {
  for (string_view id : {"brazo", "fondos", "crossJumps", "caminadora", "", "Abs", "Brazos"})
    EXPECT_EQ(cat::TitleFor(id), kNone) << Quoted(id);
  // The text is compared letter by letter, so the title has to keep exactly this spelling.
  EXPECT_EQ(cat::TitleFor("brazos"), optional<string_view>("2. Brazos lateralesa"));
  // This title ends in a space, so trimming the titles in the table would fail here.
  EXPECT_EQ(cat::TitleFor("lagartija").value_or("").back(), ' ');
}

// --- Unlock keys -------------------------------------------------------------------------------

TEST(UnlockKeys, SeedingAndLoadingUseTheirOwnOrders) {
  const std::vector<string_view> seed = {
      "Abss",          "Bicicleta", "Plancha",    "Lagartija", "BrazoLat", "Fondo",
      "Sentadilla",    "Pierna",    "Patada",     "FlexionT",  "FlexionP", "Caminar",
      "Calentamiento", "JumpJaks",  "CrossJumps", "Trotar",    "Burpees"};
  // Holds the same 17 keys as the seeding order; only "BrazoLat" and "Fondo" move to the front,
  // and the rest keep their relative order.
  const std::vector<string_view> load = {
      "BrazoLat",      "Fondo",    "Abss",       "Bicicleta", "Plancha",  "Lagartija",
      "Sentadilla",    "Pierna",   "Patada",     "FlexionT",  "FlexionP", "Caminar",
      "Calentamiento", "JumpJaks", "CrossJumps", "Trotar",    "Burpees"};
  // Copied into vectors so that one comparison covers length, order and content.
  EXPECT_EQ(std::vector<string_view>(cat::kSeedOrder.begin(), cat::kSeedOrder.end()), seed);
  EXPECT_EQ(std::vector<string_view>(cat::kLoadOrder.begin(), cat::kLoadOrder.end()), load);
}

// Each field is its key with the first letter in lower case, as in "BrazoLat" and "brazoLat". The
// rows stand in the same order as the seeding list above.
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
  // Compares the whole table at once, so an extra, missing or moved row fails; the loop after it
  // then checks the lookup by key.
  EXPECT_EQ(table, expected);
  for (const auto& [key, field] : expected) EXPECT_EQ(cat::FieldOfUnlockKey(key), field);
  // None of these is an unlock key: "abss" is a field name, "Abs" and "Burpee" are near misses,
  // and "Ejercicio" is the preference that holds the chosen exercise.
  for (string_view key : {"abss", "Abs", "Burpee", "", "Ejercicio"})
    EXPECT_EQ(cat::FieldOfUnlockKey(key), kNone) << Quoted(key);
  // "Calentamiento" is the one key of no exercise.
  for (const cat::HomeExercise& exercise : cat::kHomeExercises)
    EXPECT_NE(exercise.unlockKey, "Calentamiento");
}

// --- Level buttons and names ---------------------------------------------------------------

TEST(LevelButtons, ObjectNamesSelectTheirAbdominalExercise) {
  // Object names must match exactly, and only "Abss" differs from the id it selects. "abs" is
  // therefore an exercise but no button name, and "lagartija" is an exercise without a level
  // button.
  const std::pair<string_view, optional<string_view>> expected[] = {
      {"Abss", "abs"},        {"bicicleta", "bicicleta"},
      {"plancha", "plancha"}, {"Bicicleta", kNone},
      {"Plancha", kNone},     {"abs", kNone},
      {"abss", kNone},        {"", kNone},
      {"lagartija", kNone},
  };
  for (const auto& [name, id] : expected) EXPECT_EQ(cat::LevelExerciseFor(name), id) << name;
  // The lookups above can't show a row for a name they don't try; the count does.
  EXPECT_EQ(cat::kLevelButtons.size(), 3u);
}

}  // namespace
