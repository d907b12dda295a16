#include "app/workout/coach.hpp"

#include <string_view>

#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

namespace {

// The coach's dispatch table, in the order the press handlers test the ids.
struct CoachRow {
  std::string_view id;
  void (LogicaPersonaje::*start)();
  void (LogicaPersonaje::*rest)();
};

constexpr CoachRow kCoachRows[] = {
    {"abs", &LogicaPersonaje::HacerAbdominales, &LogicaPersonaje::DescansoAbdominales},
    {"bicicleta", &LogicaPersonaje::HacerAbsbici, &LogicaPersonaje::DescansoAbsbici},
    {"plancha", &LogicaPersonaje::HacerPlancha, &LogicaPersonaje::DescansoPlancha},
    {"lagartija", &LogicaPersonaje::HacerLagartija, &LogicaPersonaje::DescansoLagartija},
    {"brazo", &LogicaPersonaje::HacerBrazoLat, &LogicaPersonaje::DescansoBrazoLat},
    {"fondo", &LogicaPersonaje::HacerFondo, &LogicaPersonaje::DescansoFondo},
    {"sentadilla", &LogicaPersonaje::HacerSentadilla, &LogicaPersonaje::DescansoSentadilla},
    {"patada", &LogicaPersonaje::HacerPatada, &LogicaPersonaje::DescansoPatada},
    {"elevaPie", &LogicaPersonaje::HacerPierna, &LogicaPersonaje::DescansoPierna},
    {"salto", &LogicaPersonaje::HacerSalto, &LogicaPersonaje::DescansoSalto},
    {"burpee", &LogicaPersonaje::Brupee, &LogicaPersonaje::DescansoBrupee},
    {"trotar", &LogicaPersonaje::HacerTrotar, &LogicaPersonaje::DescansoTrotar},
    {"saltocruz", &LogicaPersonaje::HacerSaltocruz, &LogicaPersonaje::DescansoSaltocruz},
    {"flexionT", &LogicaPersonaje::HacerFlexionT, &LogicaPersonaje::DescansoFlexionT},
    {"flexionP", &LogicaPersonaje::HacerFlexionP, &LogicaPersonaje::DescansoFlexionP},
    {"caminar", &LogicaPersonaje::HacerCaminar, &LogicaPersonaje::DescansoCaminar},
};

// The coach's animation parameter for a home exercise id, as the catalogue names it.
std::string ParameterOf(std::string_view exercise) {
  return std::string(cat::FindExercise(exercise)->parameter);
}

}  // namespace

void LogicaPersonaje::OnFirstFrame() {
  hacerabdominales = false;
  hacerabsbici = false;
  hacerplancha = false;
  hacerBrazoLat = false;
  hacerFondo = false;
  hacerLagartija = false;
  hacerburpee = false;
  hacersentadilla = false;
  hacerpierna = false;
  hacerpatada = false;
  hacersalto = false;
  hacersaltocruz = false;
  hacertrotar = false;
  hacerFlexionT = false;
  hacerFlexionP = false;
  hacerCaminar = false;
  anim = GetObject().GetComponent<engine::Animator>();
}

void LogicaPersonaje::Start(bool& flag, std::string_view exercise) {
  flag = true;
  anim->SetBool(ParameterOf(exercise), true);
}

void LogicaPersonaje::Rest(std::string_view exercise) {
  anim->SetBool(ParameterOf(exercise), false);
}

void LogicaPersonaje::HacerAbdominales() { Start(hacerabdominales, "abs"); }
void LogicaPersonaje::DescansoAbdominales() { Rest("abs"); }
void LogicaPersonaje::HacerAbsbici() { Start(hacerabsbici, "bicicleta"); }
void LogicaPersonaje::DescansoAbsbici() { Rest("bicicleta"); }
void LogicaPersonaje::HacerPlancha() { Start(hacerplancha, "plancha"); }
void LogicaPersonaje::DescansoPlancha() { Rest("plancha"); }
void LogicaPersonaje::HacerLagartija() { Start(hacerLagartija, "lagartija"); }
void LogicaPersonaje::DescansoLagartija() { Rest("lagartija"); }
void LogicaPersonaje::HacerBrazoLat() { Start(hacerBrazoLat, "brazo"); }
void LogicaPersonaje::DescansoBrazoLat() { Rest("brazo"); }
void LogicaPersonaje::HacerFondo() { Start(hacerFondo, "fondo"); }
void LogicaPersonaje::DescansoFondo() { Rest("fondo"); }
void LogicaPersonaje::HacerSentadilla() { Start(hacersentadilla, "sentadilla"); }
void LogicaPersonaje::DescansoSentadilla() { Rest("sentadilla"); }
void LogicaPersonaje::HacerPatada() { Start(hacerpatada, "patada"); }
void LogicaPersonaje::DescansoPatada() { Rest("patada"); }
void LogicaPersonaje::HacerPierna() { Start(hacerpierna, "elevaPie"); }
void LogicaPersonaje::DescansoPierna() { Rest("elevaPie"); }
void LogicaPersonaje::HacerSalto() { Start(hacersalto, "salto"); }
void LogicaPersonaje::DescansoSalto() { Rest("salto"); }
void LogicaPersonaje::Brupee() { Start(hacerburpee, "burpee"); }
void LogicaPersonaje::DescansoBrupee() { Rest("burpee"); }
void LogicaPersonaje::HacerTrotar() { Start(hacertrotar, "trotar"); }
void LogicaPersonaje::DescansoTrotar() { Rest("trotar"); }
void LogicaPersonaje::HacerSaltocruz() { Start(hacersaltocruz, "saltocruz"); }
void LogicaPersonaje::DescansoSaltocruz() { Rest("saltocruz"); }
void LogicaPersonaje::HacerFlexionT() { Start(hacerFlexionT, "flexionT"); }
void LogicaPersonaje::DescansoFlexionT() { Rest("flexionT"); }
void LogicaPersonaje::HacerFlexionP() { Start(hacerFlexionP, "flexionP"); }
void LogicaPersonaje::DescansoFlexionP() { Rest("flexionP"); }
void LogicaPersonaje::HacerCaminar() { Start(hacerCaminar, "caminar"); }
void LogicaPersonaje::DescansoCaminar() { Rest("caminar"); }

void LogicaPersonaje::Reflect(engine::TypeInfo<LogicaPersonaje>& t) {
  t.Field("anim", &LogicaPersonaje::anim)
      .Field("hacerabdominales", &LogicaPersonaje::hacerabdominales)
      .Field("hacerabsbici", &LogicaPersonaje::hacerabsbici)
      .Field("hacerplancha", &LogicaPersonaje::hacerplancha)
      .Field("hacerBrazoLat", &LogicaPersonaje::hacerBrazoLat)
      .Field("hacerFondo", &LogicaPersonaje::hacerFondo)
      .Field("hacerLagartija", &LogicaPersonaje::hacerLagartija)
      .Field("hacerburpee", &LogicaPersonaje::hacerburpee)
      .Field("hacersentadilla", &LogicaPersonaje::hacersentadilla)
      .Field("hacerpierna", &LogicaPersonaje::hacerpierna)
      .Field("hacerpatada", &LogicaPersonaje::hacerpatada)
      .Field("hacersalto", &LogicaPersonaje::hacersalto)
      .Field("hacersaltocruz", &LogicaPersonaje::hacersaltocruz)
      .Field("hacertrotar", &LogicaPersonaje::hacertrotar)
      .Field("hacerFlexionT", &LogicaPersonaje::hacerFlexionT)
      .Field("hacerFlexionP", &LogicaPersonaje::hacerFlexionP)
      .Field("hacerCaminar", &LogicaPersonaje::hacerCaminar)
      .Method("HacerAbdominales", &LogicaPersonaje::HacerAbdominales)
      .Method("DescansoAbdominales", &LogicaPersonaje::DescansoAbdominales)
      .Method("HacerAbsbici", &LogicaPersonaje::HacerAbsbici)
      .Method("DescansoAbsbici", &LogicaPersonaje::DescansoAbsbici)
      .Method("HacerPlancha", &LogicaPersonaje::HacerPlancha)
      .Method("DescansoPlancha", &LogicaPersonaje::DescansoPlancha)
      .Method("HacerLagartija", &LogicaPersonaje::HacerLagartija)
      .Method("DescansoLagartija", &LogicaPersonaje::DescansoLagartija)
      .Method("HacerBrazoLat", &LogicaPersonaje::HacerBrazoLat)
      .Method("DescansoBrazoLat", &LogicaPersonaje::DescansoBrazoLat)
      .Method("HacerFondo", &LogicaPersonaje::HacerFondo)
      .Method("DescansoFondo", &LogicaPersonaje::DescansoFondo)
      .Method("HacerSentadilla", &LogicaPersonaje::HacerSentadilla)
      .Method("DescansoSentadilla", &LogicaPersonaje::DescansoSentadilla)
      .Method("HacerPatada", &LogicaPersonaje::HacerPatada)
      .Method("DescansoPatada", &LogicaPersonaje::DescansoPatada)
      .Method("HacerPierna", &LogicaPersonaje::HacerPierna)
      .Method("DescansoPierna", &LogicaPersonaje::DescansoPierna)
      .Method("HacerSalto", &LogicaPersonaje::HacerSalto)
      .Method("DescansoSalto", &LogicaPersonaje::DescansoSalto)
      .Method("Brupee", &LogicaPersonaje::Brupee)
      .Method("DescansoBrupee", &LogicaPersonaje::DescansoBrupee)
      .Method("HacerTrotar", &LogicaPersonaje::HacerTrotar)
      .Method("DescansoTrotar", &LogicaPersonaje::DescansoTrotar)
      .Method("HacerSaltocruz", &LogicaPersonaje::HacerSaltocruz)
      .Method("DescansoSaltocruz", &LogicaPersonaje::DescansoSaltocruz)
      .Method("HacerFlexionT", &LogicaPersonaje::HacerFlexionT)
      .Method("DescansoFlexionT", &LogicaPersonaje::DescansoFlexionT)
      .Method("HacerFlexionP", &LogicaPersonaje::HacerFlexionP)
      .Method("DescansoFlexionP", &LogicaPersonaje::DescansoFlexionP)
      .Method("HacerCaminar", &LogicaPersonaje::HacerCaminar)
      .Method("DescansoCaminar", &LogicaPersonaje::DescansoCaminar);
}

void Ejercicios::OnFirstFrame() {
  ejercicio = GetRuntime().GetPrefs().GetString(cat::keys::kEjercicio);
  GetRuntime().GetLog().Write(ejercicio);
  botonDetenerEje->SetActive(false);
}

void Ejercicios::EjecutarEjercicios() {
  botonEjecutarEje->SetActive(false);
  botonDetenerEje->SetActive(true);
  Perform(true);
}

void Ejercicios::PararEjercicios() {
  botonEjecutarEje->SetActive(true);
  botonDetenerEje->SetActive(false);
  Perform(false);
}

void Ejercicios::Perform(bool starting) {
  ejercicio = GetRuntime().GetPrefs().GetString(cat::keys::kEjercicio);
  for (const CoachRow& row : kCoachRows) {
    if (ejercicio != row.id) continue;
    // Looked up on every press: in an AR scene the coach appears only once it is placed.
    engine::Object* coach = GetRuntime().FindWithTag(personaje);
    logicaPersonaje = coach != nullptr ? coach->GetComponent<LogicaPersonaje>() : nullptr;
    LogicaPersonaje& driver = *logicaPersonaje;
    (driver.*(starting ? row.start : row.rest))();
  }
}

void Ejercicios::Reflect(engine::TypeInfo<Ejercicios>& t) {
  t.Field("botonEjecutarEje", &Ejercicios::botonEjecutarEje)
      .Field("botonDetenerEje", &Ejercicios::botonDetenerEje)
      .Field("ejercicio", &Ejercicios::ejercicio)
      .Field("personaje", &Ejercicios::personaje)
      .Field("logicaPersonaje", &Ejercicios::logicaPersonaje)
      .Method("EjecutarEjercicios", &Ejercicios::EjecutarEjercicios)
      .Method("PararEjercicios", &Ejercicios::PararEjercicios);
}

}  // namespace app
