#include "app/components.hpp"
#include "app/workout/coach.hpp"
#include "app/workout/countdown_timer.hpp"
#include "app/workout/exercise_title.hpp"
#include "app/workout/media_components.hpp"
#include "app/workout/routine_audio.hpp"
#include "app/workout/shown_exercise.hpp"
#include "app/workout/sound_effects.hpp"
#include "app/workout/workout_routers.hpp"
#include "app/workout/workout_timer.hpp"

namespace app {

void RegisterWorkoutComponents(engine::Registry& registry) {
  registry.Add<CtrTiempo>("CtrTiempo");
  registry.Add<EjercicioMostrado>("EjercicioMostrado");
  registry.Add<CtrTiempoDos>("CtrTiempoDos");
  registry.Add<CtrlSelctTiempo>("CtrlSelctTiempo");
  registry.Add<CtrlVideoTut>("CtrlVideoTut");
  registry.Add<Ejercicios>("Ejercicios");
  registry.Add<LogicaPersonaje>("LogicaPersonaje");
  registry.Add<AudioCtrl>("AudioCtrl");
  registry.Add<AudioCtrlBrazo>("AudioCtrlBrazo");
  registry.Add<AudioCtrlCalenta>("AudioCtrlCalenta");
  registry.Add<AudioCtrlGluteos>("AudioCtrlGluteos");
  registry.Add<AudioCtrlHit>("AudioCtrlHit");
  registry.Add<AudioCtrlPressPecho>("AudioCtrlPressPecho");
  registry.Add<ControladorSonido>("ControladorSonido");
  registry.Add<AudioFX>("AudioFX");
  registry.Add<NameEjer>("NameEjer");
  registry.Add<Gif>("Gif");
  registry.Add<TiempoDeVida>("TiempoDeVida");
  registry.Add<Video>("Video");
  registry.Add<Prueba>("Prueba");
}

}  // namespace app
