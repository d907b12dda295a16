/*
 * Drives the start and stop buttons of a small exercise scene and checks what reaches the coach:
 * which animator parameter is true, which flag is set and what is logged. A test stores an
 * exercise id under "Ejercicio", builds the scene with Load, presses through Ejercicios and reads
 * the result back with Performing, Flag and FlagsSet. The table kMoves holds the expected outcome
 * for ids that have a move; tests on other ids or incomplete scenes check how far a press gets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/workout/coach.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using testing::ElementsAre;
using workout_test::World;

// The coach's dispatch table as the app describes it: exercise id, start method, rest method,
// animation parameter and the flag the start method sets.
struct Move {
  // The value stored under "Ejercicio". It need not equal the parameter: "bicicleta" drives
  // "bici".
  const char* id;
  const char* start;
  const char* rest;
  const char* parameter;
  const char* flag;
};

// The strings are looked up exactly as spelled, so the mixed capitals in the flags
// ("hacerLagartija" but "hacersentadilla") and "Brupee" must match the registered names. Adding or
// removing a row also changes the total of 16 expected further down.
const Move kMoves[] = {
    {"abs", "HacerAbdominales", "DescansoAbdominales", "abdominales", "hacerabdominales"},
    {"bicicleta", "HacerAbsbici", "DescansoAbsbici", "bici", "hacerabsbici"},
    {"plancha", "HacerPlancha", "DescansoPlancha", "plancha", "hacerplancha"},
    {"lagartija", "HacerLagartija", "DescansoLagartija", "lagartija", "hacerLagartija"},
    {"brazo", "HacerBrazoLat", "DescansoBrazoLat", "brazo", "hacerBrazoLat"},
    {"fondo", "HacerFondo", "DescansoFondo", "fondo", "hacerFondo"},
    {"sentadilla", "HacerSentadilla", "DescansoSentadilla", "sentadilla", "hacersentadilla"},
    {"patada", "HacerPatada", "DescansoPatada", "patada", "hacerpatada"},
    {"elevaPie", "HacerPierna", "DescansoPierna", "elevaPie", "hacerpierna"},
    {"salto", "HacerSalto", "DescansoSalto", "salto", "hacersalto"},
    {"burpee", "Brupee", "DescansoBrupee", "burpee", "hacerburpee"},
    {"trotar", "HacerTrotar", "DescansoTrotar", "trotar", "hacertrotar"},
    {"saltocruz", "HacerSaltocruz", "DescansoSaltocruz", "saltocruz", "hacersaltocruz"},
    {"flexionT", "HacerFlexionT", "DescansoFlexionT", "flexionT", "hacerFlexionT"},
    {"flexionP", "HacerFlexionP", "DescansoFlexionP", "flexionP", "hacerFlexionP"},
    {"caminar", "HacerCaminar", "DescansoCaminar", "caminar", "hacerCaminar"},
};

// Plain pointers to objects the World's runtime creates, so a Stage must not be used after its
// World is gone. The coach, anim and driver pointers stay null when Load is told to leave those
// parts out.
struct Stage {
  app::Ejercicios* buttons = nullptr;
  engine::Object* start = nullptr;
  engine::Object* stop = nullptr;
  engine::Object* coach = nullptr;
  engine::Animator* anim = nullptr;
  app::LogicaPersonaje* driver = nullptr;
};

// Scene "Exercise": the start and stop buttons, and (when `withCoach`) the tagged coach with
// every parameter declared false. Loaded, first frame run, log cleared.
Stage Load(World& w, bool withCoach = true, bool withAnimator = true) {
  Stage s;
  // The builder fills `s` by reference, so its pointers are usable once the scene has been built.
  w.scenes->Scene("Exercise", [&](engine::Runtime& r) {
    s.start = &r.CreateObject("Ejecutar");
    s.stop = &r.CreateObject("Detener");
    s.buttons = &r.CreateObject("Botones").AddComponent<app::Ejercicios>();
    s.buttons->botonEjecutarEje = s.start;
    s.buttons->botonDetenerEje = s.stop;
    if (withCoach) {
      s.coach = &r.CreateObject("Coach");
      // Nothing here hands the coach to the buttons, so they have to find it at run time; the tag
      // is what marks it.
      s.coach->SetTag("PersonajeAnim");
      if (withAnimator) {
        s.anim = &s.coach->AddComponent<engine::Animator>();
        for (const Move& m : kMoves) s.anim->Declare(std::string(m.parameter), false);
      }
      s.driver = &s.coach->AddComponent<app::LogicaPersonaje>();
    }
  });
  w.Load("Exercise");
  w.Frame();
  // The first frame logs the stored exercise. Clearing here lets a test treat any later line as
  // the result of its own presses.
  w.ClearLog();
  return s;
}

// The parameters that are true.
std::vector<std::string> Performing(const engine::Animator& anim) {
  std::vector<std::string> on;
  for (const auto& [name, value] : anim.parameters)
    if (value) on.push_back(name);
  return on;
}

// The coach's flag `name`, read through the registry as content and scripts see it.
bool Flag(app::LogicaPersonaje& driver, const char* name) {
  // Going through the registry also checks that the flag is exposed under this name, which reading
  // the C++ member directly would not.
  const engine::ComponentType* type = driver.GetRuntime().GetRegistry().Find("LogicaPersonaje");
  const engine::FieldInfo* field = type->FindField(name);
  EXPECT_NE(field, nullptr) << name;
  EXPECT_EQ(field->type->kind, engine::FieldKind::Bool) << name;
  // The address comes back untyped, so the cast to bool relies on the kind checked above.
  return field != nullptr && *static_cast<bool*>(field->address(&driver, &driver.GetRuntime()));
}

// Complements Flag: one expected flag being true doesn't rule out others, while a count of 1 does.
int FlagsSet(app::LogicaPersonaje& driver) {
  int set = 0;
  for (const Move& m : kMoves) set += Flag(driver, m.flag) ? 1 : 0;
  return set;
}

TEST(Coach, EachExerciseStartsAndRestsItsOwnParameterAndKeepsItsFlag) {
  for (const Move& m : kMoves) {
    // A new World for each row, since flags outlast the rest and would otherwise add up from row
    // to row.
    World w;
    w.Prefs().SetString("Ejercicio", m.id);
    Stage s = Load(w);
    w.Press([&] { s.buttons->EjecutarEjercicios(); });
    EXPECT_THAT(Performing(*s.anim), ElementsAre(m.parameter)) << m.id;
    EXPECT_TRUE(Flag(*s.driver, m.flag)) << m.id;
    EXPECT_EQ(FlagsSet(*s.driver), 1) << m.id;
    w.Press([&] { s.buttons->PararEjercicios(); });
    EXPECT_TRUE(Performing(*s.anim).empty()) << m.id;
    // Stopping clears the animator parameter but leaves the flag, so the flag means "was started",
    // not "is performing".
    EXPECT_TRUE(Flag(*s.driver, m.flag)) << m.id;
    EXPECT_TRUE(w.Lines().empty()) << m.id;
  }
}

// Calls the methods by registered name, without the buttons, so a renamed method fails here even
// if the button path still works.
TEST(Coach, TheStartAndRestMethodsAreBindableUnderTheirNames) {
  World w;
  Stage s = Load(w);
  const engine::ComponentType* type = w.registry.Find("LogicaPersonaje");
  ASSERT_NE(type, nullptr);
  for (const Move& m : kMoves) {
    const engine::MethodInfo* start = type->FindMethod(m.start);
    const engine::MethodInfo* rest = type->FindMethod(m.rest);
    ASSERT_NE(start, nullptr) << m.start;
    ASSERT_NE(rest, nullptr) << m.rest;
    start->call(*s.driver, {});
    EXPECT_TRUE(s.anim->GetBool(m.parameter)) << m.start;
    rest->call(*s.driver, {});
    EXPECT_FALSE(s.anim->GetBool(m.parameter)) << m.rest;
  }
  // One coach went through all the rows and resting clears no flag, so all 16 are set by now.
  EXPECT_EQ(FlagsSet(*s.driver), 16);
}

// Covers near misses as well as unrelated ids: the plural "brazos" against the row "brazo", "Abs"
// against "abs", and the empty string. Matching is therefore exact and case-sensitive, and an
// unmatched id is no error: nothing is logged.
TEST(Coach, IdsWithoutARowSwapTheButtonsAndAnimateNothing) {
  for (const char* id : {"brazos", "fondos", "crossJumps", "pressPecho", "remadora", "pressHombro",
                         "caminadora", "contractorPecho", "", "Abs", "burpees"}) {
    World w;
    w.Prefs().SetString("Ejercicio", id);
    Stage s = Load(w);
    w.Press([&] { s.buttons->EjecutarEjercicios(); });
    EXPECT_FALSE(s.start->ActiveSelf()) << id;
    EXPECT_TRUE(s.stop->ActiveSelf()) << id;
    EXPECT_TRUE(Performing(*s.anim).empty()) << id;
    w.Press([&] { s.buttons->PararEjercicios(); });
    EXPECT_TRUE(s.start->ActiveSelf()) << id;
    EXPECT_FALSE(s.stop->ActiveSelf()) << id;
    EXPECT_EQ(FlagsSet(*s.driver), 0) << id;
    EXPECT_TRUE(w.Lines().empty()) << id;
  }
}

TEST(Coach, TheFirstFrameLogsTheExerciseAndHidesTheStopButton) {
  World w;
  w.Prefs().SetString("Ejercicio", "salto");
  // Builds its own scene because Load would clear the log line this test looks for.
  w.scenes->Scene("Exercise", [&](engine::Runtime& r) {
    auto* buttons = &r.CreateObject("Botones").AddComponent<app::Ejercicios>();
    buttons->botonEjecutarEje = &r.CreateObject("Ejecutar");
    buttons->botonDetenerEje = &r.CreateObject("Detener");
    // Switched off beforehand to show that the first frame leaves the start button alone rather
    // than turning it on.
    buttons->botonEjecutarEje->SetActive(false);
  });
  w.Load("Exercise");
  w.Frame();
  EXPECT_THAT(w.Lines(), testing::Contains("salto"));
  EXPECT_FALSE(w.rt->FindPath("Detener")->ActiveSelf());
  EXPECT_FALSE(w.rt->FindPath("Ejecutar")->ActiveSelf());  // as the scene left it
}

TEST(Coach, EachPressReadsTheStoredExerciseAfresh) {
  World w;
  w.Prefs().SetString("Ejercicio", "abs");
  Stage s = Load(w);
  // Changed after the first frame has already read "abs", so a press that used the value read then
  // would animate "abdominales".
  w.Prefs().SetString("Ejercicio", "trotar");
  w.Press([&] { s.buttons->EjecutarEjercicios(); });
  EXPECT_THAT(Performing(*s.anim), ElementsAre("trotar"));
  EXPECT_EQ(s.buttons->ejercicio, "trotar");
}

// The buttons are swapped before the coach is needed, so the error that cuts the handler short
// leaves them swapped.
TEST(Coach, WithoutATaggedCoachAPressSwapsTheButtonsAndEndsWithAnError) {
  World w;
  w.Prefs().SetString("Ejercicio", "abs");
  Stage s = Load(w, /*withCoach=*/false);
  w.Click(*s.buttons, "EjecutarEjercicios");
  EXPECT_FALSE(s.start->ActiveSelf());
  EXPECT_TRUE(s.stop->ActiveSelf());
  EXPECT_THAT(w.Lines(),
              ElementsAre("error: Ejercicios::EjecutarEjercicios() on \"Botones\": "
                          "Ejercicios.logicaPersonaje on \"Botones\" is empty; skipped the rest of "
                          "it"));
}

TEST(Coach, APlacedCoachIsFoundByTheNextPress) {
  World w;
  w.Prefs().SetString("Ejercicio", "patada");
  Stage s = Load(w, /*withCoach=*/false);
  // This press finds no coach. The one after the coach is placed must look again instead of
  // settling for the earlier failure.
  w.Press([&] { s.buttons->EjecutarEjercicios(); });
  auto& coach = w.rt->CreateObject("Coach");
  coach.SetTag("PersonajeAnim");
  auto& anim = coach.AddComponent<engine::Animator>();
  anim.Declare("patada", false);
  coach.AddComponent<app::LogicaPersonaje>();
  // Gives the new components a frame before they are used. The log is then cleared so that the
  // final check covers the second press alone.
  w.Frame();
  w.ClearLog();
  w.Press([&] { s.buttons->EjecutarEjercicios(); });
  EXPECT_TRUE(anim.GetBool("patada"));
  EXPECT_TRUE(w.Lines().empty());
}

// The start method sets its flag before it touches the animator, so the flag survives the error
// that ends the handler. Swapping those two steps would break this.
TEST(Coach, WithoutAnAnimatorTheStartMethodStillSetsItsFlag) {
  World w;
  w.Prefs().SetString("Ejercicio", "elevaPie");
  Stage s = Load(w, /*withCoach=*/true, /*withAnimator=*/false);
  w.Click(*s.buttons, "EjecutarEjercicios");
  EXPECT_TRUE(Flag(*s.driver, "hacerpierna"));
  EXPECT_THAT(w.Lines(),
              ElementsAre("error: Ejercicios::EjecutarEjercicios() on \"Botones\": "
                          "LogicaPersonaje.anim on \"Coach\" is empty; skipped the rest of it"));
}

TEST(Coach, StartingTwiceKeepsPerformingAndRestingFirstChangesNothing) {
  World w;
  w.Prefs().SetString("Ejercicio", "bicicleta");
  Stage s = Load(w);
  // Resting with nothing started: the parameter is already false and the flag must not be set by
  // the rest method.
  w.Press([&] { s.buttons->PararEjercicios(); });
  EXPECT_FALSE(s.anim->GetBool("bici"));
  EXPECT_FALSE(Flag(*s.driver, "hacerabsbici"));
  w.Press([&] { s.buttons->EjecutarEjercicios(); });
  // A second start sets the parameter to true again; it doesn't toggle it off.
  w.Press([&] { s.buttons->EjecutarEjercicios(); });
  EXPECT_THAT(Performing(*s.anim), ElementsAre("bici"));
}

}  // namespace
