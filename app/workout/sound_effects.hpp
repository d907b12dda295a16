#pragma once

#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/media.hpp"

namespace app {

class ControladorSonido;

// Class-wide values of ControladorSonido.
struct ControladorSonidoShared {
  engine::Ref<ControladorSonido> Instance;  // the scene's one live sound-effect player
};

// The scene's sound-effect player: one live instance plays short clips once, over whatever
// else is playing, and lifts the global audio pause to be heard.
class ControladorSonido : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> clip;  // set in content; nothing here plays it

  // The live instance. Throws engine::MissingReference when the scene has none.
  static ControladorSonido& Current(engine::Runtime& runtime);
  // Clears the global audio pause, then plays `sonido` once on this object's player (an empty
  // clip plays nothing, but the pause is cleared all the same).
  void EjecutarSonido(const engine::AudioClip& sonido);
  static void Reflect(engine::TypeInfo<ControladorSonido>& t);

 protected:
  // The first one created keeps Instance; a later one removes its own object at once.
  void OnCreate() override;

 private:
  engine::Ref<engine::AudioSource> audioSource;
};

}  // namespace app
