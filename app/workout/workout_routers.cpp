/*
 * Moves between workout scenes by way of the preferences: the chosen duration or exercise id is
 * kept there, and a lookup in the catalogue turns the id into a scene name.
 */
#include "app/workout/workout_routers.hpp"

#include <optional>
#include <string_view>

#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

void RouteToExerciseScene(engine::Runtime& rt, std::string& rutina,
                          std::optional<std::string_view> (*route)(std::string_view)) {
  rt.GetPrefs().SetInt(cat::keys::kEscenaCargada, 1);
  rutina = rt.GetPrefs().GetString(cat::keys::kEjercicio);
  rt.GetLog().Write(rutina);
  // The caller's rutina has been overwritten by now, even when route finds no scene.
  if (auto scene = route(rutina)) rt.LoadScene(std::string(*scene));
}

void CtrlSelctTiempo::tiempoDelCronometro(const std::string& sceneName) {
  // Stored before the load because CtrTiempo::OnFirstFrame reads it there; it compares the text
  // exactly, so "5" selects 300 seconds while "05" leaves the scene's own total.
  GetRuntime().GetPrefs().SetString(cat::keys::kTiempoDeEjecucion, sceneName);
  GetRuntime().LoadScene(std::string(cat::scenes::kCronometro));
}

void CtrlSelctTiempo::LoadScene() {
  RouteToExerciseScene(GetRuntime(), rutina, &cat::WorkoutRoute);
}

void CtrlSelctTiempo::Reflect(engine::TypeInfo<CtrlSelctTiempo>& t) {
  t.Field("tiempo", &CtrlSelctTiempo::tiempo)
      .ReadOnlyField("rutina", &CtrlSelctTiempo::rutina)
      .Method("tiempoDelCronometro", &CtrlSelctTiempo::tiempoDelCronometro)
      .Method("LoadScene", &CtrlSelctTiempo::LoadScene);
}

void CtrlVideoTut::LoadScene() { RouteToExerciseScene(GetRuntime(), rutina, &cat::TutorialRoute); }

void CtrlVideoTut::Reflect(engine::TypeInfo<CtrlVideoTut>& t) {
  t.ReadOnlyField("rutina", &CtrlVideoTut::rutina).Method("LoadScene", &CtrlVideoTut::LoadScene);
}

}  // namespace app
