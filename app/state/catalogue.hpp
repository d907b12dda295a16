#pragma once

// The exercise catalogue: every exercise id, unlock key, scene name and preference key the app
// uses, and the per-component tables keyed by them. Pure constant data, no runtime.
//
// There is no central registry at run time: each component answers to its own list of ids, and
// the lists differ on purpose ("brazo"/"brazos", "fondo"/"fondos", "crossJumps"). So every
// component has its own table here, and the shared rows are not merged into one.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace app::catalogue {

// Scenes the code loads or compares by name.
namespace scenes {
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kSelectTiempo = "SelectTiempo";
inline constexpr std::string_view kCronometro = "Cronometro";
inline constexpr std::string_view kZoomableMap = "ZoomableMap";
inline constexpr std::string_view kPOIPlacement = "POIPlacement";

inline constexpr std::string_view kAbsRutina = "AbsRutina";
inline constexpr std::string_view kBrazosRutina = "BrazosRutina";
inline constexpr std::string_view kGluteosRutina = "GluteosRutina";
inline constexpr std::string_view kCalentRutina = "CalentRutina";
inline constexpr std::string_view kHItRutina = "HItRutina";
inline constexpr std::string_view kAbsAR = "AbsAR";
inline constexpr std::string_view kBrazosAR = "BrazosAR";
inline constexpr std::string_view kGluteosAR = "GluteosAR";
inline constexpr std::string_view kCalentAR = "CalentAR";
inline constexpr std::string_view kHItAR = "HItAR";

inline constexpr std::string_view kCaminadoraRutina = "CaminadoraRutina";
inline constexpr std::string_view kRemadoraRutina = "RemadoraRutina";
inline constexpr std::string_view kPressPechoRutina = "PressPechoRutina";
inline constexpr std::string_view kPressHombroRutina = "PressHombroRutina";
inline constexpr std::string_view kContractorPechoRutina = "ContractorPechoRutina";
inline constexpr std::string_view kCaminadoraAR = "CaminadoraAR";
inline constexpr std::string_view kRemadoraAR = "RemadoraAR";
inline constexpr std::string_view kPressPechoAR = "PressPechoAR";
inline constexpr std::string_view kPressHombroAR = "PressHombroAR";
inline constexpr std::string_view kContractorPechoAR = "ContractorPechoAR";
}  // namespace scenes

// Preference store keys. Scenes hand values to each other only through these.
namespace keys {
inline constexpr std::string_view kEjercicio = "Ejercicio";                    // string
inline constexpr std::string_view kPanel = "Panel";                            // string
inline constexpr std::string_view kUsuario = "Usuario";                        // string
inline constexpr std::string_view kTiempoDeEjecucion = "TiempoDeEjecucion";    // string
inline constexpr std::string_view kEjercicioTerminado = "EjercicioTerminado";  // string
inline constexpr std::string_view kEscenaCargada = "EscenaCargada";            // int
inline constexpr std::string_view kFirstBoot = "FirstBoot";                    // int

// The seventeen unlock keys (int, 1 unlocked, 0 locked).
inline constexpr std::string_view kAbss = "Abss";
inline constexpr std::string_view kBicicleta = "Bicicleta";
inline constexpr std::string_view kPlancha = "Plancha";
inline constexpr std::string_view kLagartija = "Lagartija";
inline constexpr std::string_view kBrazoLat = "BrazoLat";
inline constexpr std::string_view kFondo = "Fondo";
inline constexpr std::string_view kSentadilla = "Sentadilla";
inline constexpr std::string_view kPierna = "Pierna";
inline constexpr std::string_view kPatada = "Patada";
inline constexpr std::string_view kFlexionT = "FlexionT";
inline constexpr std::string_view kFlexionP = "FlexionP";
inline constexpr std::string_view kCaminar = "Caminar";
inline constexpr std::string_view kCalentamiento = "Calentamiento";
inline constexpr std::string_view kJumpJaks = "JumpJaks";
inline constexpr std::string_view kCrossJumps = "CrossJumps";
inline constexpr std::string_view kTrotar = "Trotar";
inline constexpr std::string_view kBurpees = "Burpees";
}  // namespace keys

// Main-menu section names, the values stored under "Panel".
namespace sections {
inline constexpr std::string_view kMenuPrincipalC = "menuPrincipalC";
inline constexpr std::string_view kRutinaCasaC = "rutinaCasaC";
inline constexpr std::string_view kRutinaAireLibreC = "rutinaAireLibreC";
inline constexpr std::string_view kCalculadoraC = "calculadoraC";
inline constexpr std::string_view kTipsC = "tipsC";
inline constexpr std::string_view kMconfiguracionC = "mconfiguracionC";
inline constexpr std::string_view kAcercaAppC = "acercaAppC";
inline constexpr std::string_view kContactoC = "contactoC";
}  // namespace sections

// ---------------------------------------------------------------------------------------------
// Unlock keys and the progress record

// One unlock flag: its preference key and the GameData field that mirrors it.
struct UnlockKey {
  std::string_view key;
  std::string_view field;
};

// In seeding order (CheckBD), which is also the declared field order of GameData.
inline constexpr std::array<UnlockKey, 17> kUnlockKeys{{
    {keys::kAbss, "abss"},
    {keys::kBicicleta, "bicicleta"},
    {keys::kPlancha, "plancha"},
    {keys::kLagartija, "lagartija"},
    {keys::kBrazoLat, "brazoLat"},
    {keys::kFondo, "fondo"},
    {keys::kSentadilla, "sentadilla"},
    {keys::kPierna, "pierna"},
    {keys::kPatada, "patada"},
    {keys::kFlexionT, "flexionT"},
    {keys::kFlexionP, "flexionP"},
    {keys::kCaminar, "caminar"},
    {keys::kCalentamiento, "calentamiento"},
    {keys::kJumpJaks, "jumpJaks"},
    {keys::kCrossJumps, "crossJumps"},
    {keys::kTrotar, "trotar"},
    {keys::kBurpees, "burpees"},
}};

// The order in which CheckBD seeds the flags: the declared order.
inline constexpr std::array<std::string_view, 17> kSeedOrder = [] {
  std::array<std::string_view, 17> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = kUnlockKeys[i].key;
  return order;
}();

// The order in which LoadData reads and Save writes the flags; the arms keys come first here.
inline constexpr std::array<std::string_view, 17> kLoadOrder{
    keys::kBrazoLat,  keys::kFondo,      keys::kAbss,          keys::kBicicleta, keys::kPlancha,
    keys::kLagartija, keys::kSentadilla, keys::kPierna,        keys::kPatada,    keys::kFlexionT,
    keys::kFlexionP,  keys::kCaminar,    keys::kCalentamiento, keys::kJumpJaks,  keys::kCrossJumps,
    keys::kTrotar,    keys::kBurpees,
};

// The GameData field mirroring `key`, or nothing for a key that is not an unlock key.
constexpr std::optional<std::string_view> FieldOfUnlockKey(std::string_view key) {
  for (const UnlockKey& row : kUnlockKeys)
    if (row.key == key) return row.field;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Home categories and their exercises

enum class Category { kAbs, kBrazos, kGluteos, kCalentar, kHit };

struct HomeCategory {
  Category category;
  std::string_view screen;        // category screen component
  std::string_view routineScene;  // opened from the menu and the workout routers
  std::string_view arScene;       // opened by the screen's AR button
  std::string_view audio;         // routine audio controller component
};

// Indexed by Category; also the order of the progression chain.
inline constexpr std::array<HomeCategory, 5> kHomeCategories{{
    {Category::kAbs, "Abs", scenes::kAbsRutina, scenes::kAbsAR, "AudioCtrl"},
    {Category::kBrazos, "Brazos", scenes::kBrazosRutina, scenes::kBrazosAR, "AudioCtrlBrazo"},
    {Category::kGluteos, "Gluteos", scenes::kGluteosRutina, scenes::kGluteosAR, "AudioCtrlGluteos"},
    {Category::kCalentar, "Calentar", scenes::kCalentRutina, scenes::kCalentAR, "AudioCtrlCalenta"},
    {Category::kHit, "Hit", scenes::kHItRutina, scenes::kHItAR, "AudioCtrlHit"},
}};

// The row of `category`.
constexpr const HomeCategory& HomeCategoryOf(Category category) {
  return kHomeCategories[static_cast<std::size_t>(category)];
}

// One home exercise under the id that its category screen, the coach, its category's audio
// controller and the workout timer's finishing step use. Its GameData field is the one of its
// unlock key (FieldOfUnlockKey).
struct HomeExercise {
  Category category;
  std::string_view id;
  std::string_view unlockKey;
  std::string_view parameter;    // coach animator boolean
  std::string_view startMethod;  // LogicaPersonaje method setting `parameter` true
  std::string_view stopMethod;   // ... and false
  std::string_view coachFlag;    // LogicaPersonaje flag the start method sets
  std::string_view clipField;    // clip field of the category's audio controller
  // What NameEjer prints, and the id it prints it for: the same id, except "brazos" (the
  // menu's form) for "brazo".
  std::string_view titleId;
  std::string_view title;
  // Unlock key the finished workout sets to 1; none for the last exercise, "burpee".
  std::optional<std::string_view> finishingSets;
};

// Grouped by category in chain order; within a category, in its screen's row order.
inline constexpr std::array<HomeExercise, 16> kHomeExercises{{
    {Category::kAbs, "abs", keys::kAbss, "abdominales", "HacerAbdominales", "DescansoAbdominales",
     "hacerabdominales", "audioAbs", "abs", "1. Abdominales comunes", keys::kBicicleta},
    {Category::kAbs, "bicicleta", keys::kBicicleta, "bici", "HacerAbsbici", "DescansoAbsbici",
     "hacerabsbici", "audioBicicleta", "bicicleta", "2. Abdominales de bicileta o cruzadas",
     keys::kPlancha},
    {Category::kAbs, "plancha", keys::kPlancha, "plancha", "HacerPlancha", "DescansoPlancha",
     "hacerplancha", "audioPlancha", "plancha", "3. Plancha", keys::kLagartija},
    {Category::kBrazos, "lagartija", keys::kLagartija, "lagartija", "HacerLagartija",
     "DescansoLagartija", "hacerLagartija", "audioLagartija", "lagartija",
     "1. Lagartijas / Flexiones ", keys::kBrazoLat},
    {Category::kBrazos, "brazo", keys::kBrazoLat, "brazo", "HacerBrazoLat", "DescansoBrazoLat",
     "hacerBrazoLat", "audioBbrazo", "brazos", "2. Brazos lateralesa", keys::kFondo},
    {Category::kBrazos, "fondo", keys::kFondo, "fondo", "HacerFondo", "DescansoFondo", "hacerFondo",
     "audioFondo", "fondo", "3. Fondos", keys::kSentadilla},
    {Category::kGluteos, "sentadilla", keys::kSentadilla, "sentadilla", "HacerSentadilla",
     "DescansoSentadilla", "hacersentadilla", "audioSentadilla", "sentadilla", "1. Sentadillas",
     keys::kPierna},
    {Category::kGluteos, "elevaPie", keys::kPierna, "elevaPie", "HacerPierna", "DescansoPierna",
     "hacerpierna", "audioElevaPie", "elevaPie", "2. Elevaciones de pierna", keys::kPatada},
    {Category::kGluteos, "patada", keys::kPatada, "patada", "HacerPatada", "DescansoPatada",
     "hacerpatada", "audioPatada", "patada", "3. Patadas laterales", keys::kFlexionT},
    {Category::kCalentar, "flexionT", keys::kFlexionT, "flexionT", "HacerFlexionT",
     "DescansoFlexionT", "hacerFlexionT", "audioFlexionT", "flexionT",
     "1. Estiramiento de brazos y flexión del tronco", keys::kFlexionP},
    {Category::kCalentar, "flexionP", keys::kFlexionP, "flexionP", "HacerFlexionP",
     "DescansoFlexionP", "hacerFlexionP", "audioFlexionP", "flexionP",
     "2. Flexión y estiramiento de piernas", keys::kCaminar},
    {Category::kCalentar, "caminar", keys::kCaminar, "caminar", "HacerCaminar", "DescansoCaminar",
     "hacerCaminar", "audioCaminar", "caminar", "3. Caminar", keys::kJumpJaks},
    {Category::kHit, "salto", keys::kJumpJaks, "salto", "HacerSalto", "DescansoSalto", "hacersalto",
     "audioSalto", "salto", "1. Jumping Jacks", keys::kCrossJumps},
    {Category::kHit, "saltocruz", keys::kCrossJumps, "saltocruz", "HacerSaltocruz",
     "DescansoSaltocruz", "hacersaltocruz", "audioSaltocruz", "saltocruz", "2. Cross Jumps",
     keys::kTrotar},
    {Category::kHit, "trotar", keys::kTrotar, "trotar", "HacerTrotar", "DescansoTrotar",
     "hacertrotar", "audioTrotar", "trotar", "3. Correr / trotar", keys::kBurpees},
    {Category::kHit, "burpee", keys::kBurpees, "burpee", "Brupee", "DescansoBrupee", "hacerburpee",
     "audioBurpee", "burpee", "4. Burpuees", std::nullopt},
}};

// The home exercise named exactly `id`, or nullptr. The coach answers to exactly these ids.
constexpr const HomeExercise* FindExercise(std::string_view id) {
  for (const HomeExercise& row : kHomeExercises)
    if (row.id == id) return &row;
  return nullptr;
}

// The exercises of `category`, in its screen's row order.
constexpr std::span<const HomeExercise> ExercisesOf(Category category) {
  std::size_t first = 0;
  while (first < kHomeExercises.size() && kHomeExercises[first].category != category) ++first;
  std::size_t last = first;
  while (last < kHomeExercises.size() && kHomeExercises[last].category == category) ++last;
  return std::span<const HomeExercise>(kHomeExercises).subspan(first, last - first);
}

// ---------------------------------------------------------------------------------------------
// Outdoor machines: no unlock flag, coach, title or place in the chain

struct Machine {
  std::string_view id;
  std::string_view screen;        // machine screen component
  std::string_view routineScene;  // the machine's screen, opened from the menu
  std::string_view arScene;       // opened by the screen's AR button and the workout routers
};

inline constexpr std::array<Machine, 5> kMachines{{
    {"caminadora", "Caminadora", scenes::kCaminadoraRutina, scenes::kCaminadoraAR},
    {"remadora", "Remadora", scenes::kRemadoraRutina, scenes::kRemadoraAR},
    {"pressPecho", "PressPecho", scenes::kPressPechoRutina, scenes::kPressPechoAR},
    {"pressHombro", "PressHombro", scenes::kPressHombroRutina, scenes::kPressHombroAR},
    {"contractorPecho", "ContractorPecho", scenes::kContractorPechoRutina,
     scenes::kContractorPechoAR},
}};

// The machine named exactly `id`, or nullptr.
constexpr const Machine* FindMachine(std::string_view id) {
  for (const Machine& row : kMachines)
    if (row.id == id) return &row;
  return nullptr;
}

// The machines' audio controller plays its one clip whatever the id.
inline constexpr std::string_view kMachineAudio = "AudioCtrlPressPecho";
inline constexpr std::string_view kMachineAudioClip = "audioScene";

// ---------------------------------------------------------------------------------------------
// Per-component tables, each in its component's order of comparison

// An exercise id and the value a component assigns to it.
struct Entry {
  std::string_view id;
  std::string_view value;
};

// The value of the entry whose id equals `id` exactly, or nothing ("" matches no entry).
template <std::size_t N>
constexpr std::optional<std::string_view> Lookup(const std::array<Entry, N>& table,
                                                 std::string_view id) {
  for (const Entry& entry : table)
    if (entry.id == id) return entry.value;
  return std::nullopt;
}

// Router A, MenuCtrl::LoadSceneRutinas: knows "brazos" and "fondos" for the arms and only
// "flexionT" of the warm-up; machines open their own screens.
inline constexpr std::array<Entry, 20> kMenuRoutes{{
    {"abs", scenes::kAbsRutina},
    {"bicicleta", scenes::kAbsRutina},
    {"plancha", scenes::kAbsRutina},
    {"lagartija", scenes::kBrazosRutina},
    {"brazos", scenes::kBrazosRutina},
    {"fondos", scenes::kBrazosRutina},
    {"sentadilla", scenes::kGluteosRutina},
    {"elevaPie", scenes::kGluteosRutina},
    {"patada", scenes::kGluteosRutina},
    {"flexionT", scenes::kCalentRutina},
    {"salto", scenes::kHItRutina},
    {"saltocruz", scenes::kHItRutina},
    {"crossJumps", scenes::kHItRutina},
    {"trotar", scenes::kHItRutina},
    {"burpee", scenes::kHItRutina},
    {"pressPecho", scenes::kPressPechoRutina},
    {"remadora", scenes::kRemadoraRutina},
    {"pressHombro", scenes::kPressHombroRutina},
    {"caminadora", scenes::kCaminadoraRutina},
    {"contractorPecho", scenes::kContractorPechoRutina},
}};

// Router B, LoadScene of CtrlSelctTiempo and of CtrTiempo: back from a workout to the routine
// scene; machines go straight to their AR scenes.
inline constexpr std::array<Entry, 22> kWorkoutRoutes{{
    {"abs", scenes::kAbsRutina},
    {"bicicleta", scenes::kAbsRutina},
    {"plancha", scenes::kAbsRutina},
    {"lagartija", scenes::kBrazosRutina},
    {"brazo", scenes::kBrazosRutina},
    {"fondo", scenes::kBrazosRutina},
    {"sentadilla", scenes::kGluteosRutina},
    {"elevaPie", scenes::kGluteosRutina},
    {"patada", scenes::kGluteosRutina},
    {"flexionT", scenes::kCalentRutina},
    {"flexionP", scenes::kCalentRutina},
    {"caminar", scenes::kCalentRutina},
    {"salto", scenes::kHItRutina},
    {"saltocruz", scenes::kHItRutina},
    {"crossJumps", scenes::kHItRutina},
    {"trotar", scenes::kHItRutina},
    {"burpee", scenes::kHItRutina},
    {"pressPecho", scenes::kPressPechoAR},
    {"remadora", scenes::kRemadoraAR},
    {"pressHombro", scenes::kPressHombroAR},
    {"caminadora", scenes::kCaminadoraAR},
    {"contractorPecho", scenes::kContractorPechoAR},
}};

// Router C, CtrlVideoTut::LoadScene: from a tutorial to where the exercise is performed. The
// high-intensity ids go to the routine scene, not to "HItAR".
inline constexpr std::array<Entry, 22> kTutorialRoutes{{
    {"abs", scenes::kAbsAR},
    {"bicicleta", scenes::kAbsAR},
    {"plancha", scenes::kAbsAR},
    {"lagartija", scenes::kBrazosAR},
    {"brazo", scenes::kBrazosAR},
    {"fondo", scenes::kBrazosAR},
    {"sentadilla", scenes::kGluteosAR},
    {"elevaPie", scenes::kGluteosAR},
    {"patada", scenes::kGluteosAR},
    {"flexionT", scenes::kCalentAR},
    {"flexionP", scenes::kCalentAR},
    {"caminar", scenes::kCalentAR},
    {"salto", scenes::kHItRutina},
    {"saltocruz", scenes::kHItRutina},
    {"crossJumps", scenes::kHItRutina},
    {"trotar", scenes::kHItRutina},
    {"burpee", scenes::kHItRutina},
    {"pressPecho", scenes::kPressPechoAR},
    {"remadora", scenes::kRemadoraAR},
    {"pressHombro", scenes::kPressHombroAR},
    {"caminadora", scenes::kCaminadoraAR},
    {"contractorPecho", scenes::kContractorPechoAR},
}};

// Router D, CtrTiempoDos::LoadScene: the menu's arms ids, no warm-up and no machines.
inline constexpr std::array<Entry, 14> kCountdownRoutes{{
    {"abs", scenes::kAbsRutina},
    {"bicicleta", scenes::kAbsRutina},
    {"plancha", scenes::kAbsRutina},
    {"lagartija", scenes::kBrazosRutina},
    {"brazos", scenes::kBrazosRutina},
    {"fondos", scenes::kBrazosRutina},
    {"sentadilla", scenes::kGluteosRutina},
    {"elevaPie", scenes::kGluteosRutina},
    {"patada", scenes::kGluteosRutina},
    {"salto", scenes::kHItRutina},
    {"saltocruz", scenes::kHItRutina},
    {"crossJumps", scenes::kHItRutina},
    {"trotar", scenes::kHItRutina},
    {"burpee", scenes::kHItRutina},
}};

// Scene that router A (main menu) opens for `id`, or nothing.
constexpr std::optional<std::string_view> MenuRoute(std::string_view id) {
  return Lookup(kMenuRoutes, id);
}
// Scene that router B (duration selection, workout timer) opens for `id`, or nothing.
constexpr std::optional<std::string_view> WorkoutRoute(std::string_view id) {
  return Lookup(kWorkoutRoutes, id);
}
// Scene that router C (tutorial) opens for `id`, or nothing.
constexpr std::optional<std::string_view> TutorialRoute(std::string_view id) {
  return Lookup(kTutorialRoutes, id);
}
// Scene that router D (countdown timer) opens for `id`, or nothing.
constexpr std::optional<std::string_view> CountdownRoute(std::string_view id) {
  return Lookup(kCountdownRoutes, id);
}

// Title NameEjer prints for `id`, or nothing (the label then keeps its text): keyed "brazos"
// (the menu's form), not "brazo"; "fondo", not "fondos".
constexpr std::optional<std::string_view> TitleFor(std::string_view id) {
  for (const HomeExercise& row : kHomeExercises)
    if (row.titleId == id) return row.title;
  return std::nullopt;
}

// Unlock key that finishing the workout of `id` sets to 1, or nothing: "Abss" is never set
// here and "burpee", the end of the chain, sets nothing.
constexpr std::optional<std::string_view> FinishingKeyFor(std::string_view id) {
  const HomeExercise* row = FindExercise(id);
  return row != nullptr ? row->finishingSets : std::nullopt;
}

// BtnCtrl::Cambio: button object name -> abdominal exercise shown. The object name is also the
// key whose flag the button reads, so "bicicleta" and "plancha" read keys nothing writes.
inline constexpr std::array<Entry, 3> kLevelButtons{{
    {keys::kAbss, "abs"},
    {"bicicleta", "bicicleta"},
    {"plancha", "plancha"},
}};

// Exercise id a level button named `objectName` shows, or nothing.
constexpr std::optional<std::string_view> LevelExerciseFor(std::string_view objectName) {
  return Lookup(kLevelButtons, objectName);
}

// The name a person reads for an exercise id in the workout history: every id the workout timer
// may time, machines included.
inline constexpr std::array<Entry, 21> kHistoryNames{{
    {"abs", "Abdominales comunes"},
    {"bicicleta", "Abdominales de bicicleta"},
    {"plancha", "Plancha"},
    {"lagartija", "Lagartijas"},
    {"brazo", "Brazos laterales"},
    {"fondo", "Fondos"},
    {"sentadilla", "Sentadillas"},
    {"elevaPie", "Elevaciones de pierna"},
    {"patada", "Patadas laterales"},
    {"flexionT", "Estiramiento de brazos y tronco"},
    {"flexionP", "Estiramiento de piernas"},
    {"caminar", "Caminar"},
    {"salto", "Jumping jacks"},
    {"saltocruz", "Cross jumps"},
    {"trotar", "Trotar"},
    {"burpee", "Burpees"},
    {"caminadora", "Caminadora"},
    {"remadora", "Remadora"},
    {"pressPecho", "Press de pecho"},
    {"pressHombro", "Press de hombro"},
    {"contractorPecho", "Contractor de pecho"},
}};

// The history's name for `id`, or nothing for an id no timer uses.
constexpr std::optional<std::string_view> HistoryNameFor(std::string_view id) {
  return Lookup(kHistoryNames, id);
}

}  // namespace app::catalogue
