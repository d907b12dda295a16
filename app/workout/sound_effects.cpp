/*
 * Keeps one sound player per runtime behind a shared reference, through which other components
 * play a clip.
 */
#include "app/workout/sound_effects.hpp"

#include "engine/core/runtime.hpp"

namespace app {

ControladorSonido& ControladorSonido::Current(engine::Runtime& runtime) {
  ControladorSonido* live = runtime.Shared<ControladorSonidoShared>().Instance.TryGet();
  if (live == nullptr) throw engine::MissingReference("ControladorSonido.Instance is empty");
  return *live;
}

void ControladorSonido::OnCreate() {
  auto& instance = GetRuntime().Shared<ControladorSonidoShared>().Instance;
  // Only an empty reference is claimed, so a later player cannot take over from the one callers
  // already reach.
  if (!instance.IsSet()) {
    instance = this;
  } else {
    GetRuntime().DestroyNow(GetObject());
  }
  audioSource = GetObject().GetComponent<engine::AudioSource>();
}

void ControladorSonido::EjecutarSonido(const engine::AudioClip& sonido) {
  // AvisosVoz reads this same pause as muted, so clearing it also lets cues be said again.
  engine::SetAudioPaused(GetRuntime(), false);
  audioSource->PlayOneShot(sonido);
}

void ControladorSonido::Reflect(engine::TypeInfo<ControladorSonido>& t) {
  t.ClassField("Instance", &ControladorSonidoShared::Instance, true)
      .ReadOnlyField("audioSource", &ControladorSonido::audioSource)
      .Field("clip", &ControladorSonido::clip);
}

}  // namespace app
