/*
 * Enters the workout component classes into the engine's registry, each under a string name. Most
 * names are written out here and match the class name. The routine audio controllers go through
 * AddRoutineAudio instead, which takes the name from the catalogue according to the category the
 * class declares. Renaming a class therefore leaves its registered name as it was until the string
 * or the catalogue row changes too.
 */
#include <string>

#include "app/components.hpp"
#include "app/state/catalogue.hpp"
#include "app/workout/coach.hpp"
#include "app/workout/countdown_timer.hpp"
#include "app/workout/exercise_title.hpp"
#include "app/workout/machine_coach.hpp"
#include "app/workout/media_components.hpp"
#include "app/workout/on_show.hpp"
#include "app/workout/routine_audio.hpp"
#include "app/workout/shown_exercise.hpp"
#include "app/workout/sound_effects.hpp"
#include "app/workout/workout_cues.hpp"
#include "app/workout/workout_flow.hpp"
#include "app/workout/workout_layout.hpp"
#include "app/workout/workout_routers.hpp"
#include "app/workout/workout_timer.hpp"

namespace app {

namespace {

namespace cat = catalogue;

// A routine audio controller registers under the name the catalogue gives its category (or the
// machines' controller).
template <class Controller>
void AddRoutineAudio(engine::Registry& registry) {
  // The test is made at compile time and the other branch is dropped, so a controller whose
  // kCategory is nullopt, such as AudioCtrlPressPecho, never has its empty optional dereferenced.
  if constexpr (Controller::kCategory.has_value()) {
    registry.Add<Controller>(std::string(cat::HomeCategoryOf(*Controller::kCategory).audio));
  } else {
    // There is a single machine name, so a second controller without a category would be added
    // under the same one.
    registry.Add<Controller>(std::string(cat::kMachineAudio));
  }
}

}  // namespace

void RegisterWorkoutComponents(engine::Registry& registry) {
  registry.Add<CtrTiempo>("CtrTiempo");
  registry.Add<AvisosVoz>("AvisosVoz");
  registry.Add<FlujoEntrenamiento>("FlujoEntrenamiento");
  registry.Add<DisposicionEntrenamiento>("DisposicionEntrenamiento");
  registry.Add<EjercicioMostrado>("EjercicioMostrado");
  registry.Add<CtrTiempoDos>("CtrTiempoDos");
  registry.Add<CtrlSelctTiempo>("CtrlSelctTiempo");
  registry.Add<CtrlVideoTut>("CtrlVideoTut");
  registry.Add<Ejercicios>("Ejercicios");
  registry.Add<LogicaPersonaje>("LogicaPersonaje");
  registry.Add<EjercicioMaquina>("EjercicioMaquina");
  // The class passed here decides the name: AudioCtrl declares kAbs and gets the audio name of
  // that category's catalogue row.
  AddRoutineAudio<AudioCtrl>(registry);
  AddRoutineAudio<AudioCtrlBrazo>(registry);
  AddRoutineAudio<AudioCtrlCalenta>(registry);
  AddRoutineAudio<AudioCtrlGluteos>(registry);
  AddRoutineAudio<AudioCtrlHit>(registry);
  AddRoutineAudio<AudioCtrlPressPecho>(registry);
  registry.Add<ControladorSonido>("ControladorSonido");
  registry.Add<AudioFX>("AudioFX");
  registry.Add<NameEjer>("NameEjer");
  registry.Add<Gif>("Gif");
  registry.Add<TiempoDeVida>("TiempoDeVida");
  registry.Add<Video>("Video");
  registry.Add<Prueba>("Prueba");
  registry.Add<AlMostrar>("AlMostrar");
}

}  // namespace app
