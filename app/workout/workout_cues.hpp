#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/media.hpp"

namespace app {

class CtrTiempo;

// Spoken cues beside a workout timer: at half time, at one minute left, each of the last ten
// seconds, and after the end bell the exercise that was unlocked. One cue at a time on its own
// player, which content makes heard through the global audio pause, so the cues are heard while
// the routine's track is muted; a cue that comes due while the timer is paused is not said, and
// one that waited too long for the player is dropped rather than said late. Nothing at all is
// said when the person turned the cues off.
class AvisosVoz : public engine::Component {
 public:
  static constexpr float kStaleAfter = 1.5f;  // seconds a cue may wait for the player
  // The setting that turns the cues off: "no"; anything else, or nothing stored, leaves them on.
  static constexpr std::string_view kSetting = "AvisosDeVoz";

  // Whether the person wants the cues.
  static bool On(engine::Prefs& prefs) { return prefs.GetString(kSetting) != "no"; }

  engine::Ref<CtrTiempo> temporizador;         // the timer it listens to
  engine::Ref<engine::AudioSource> voz;        // the player the cues are said on
  engine::AudioClip mitad;                     // "halfway"
  engine::AudioClip unMinuto;                  // "one minute left"
  std::vector<engine::AudioClip> cuenta;       // [0] "one" ... [9] "ten"
  std::vector<engine::AudioClip> desbloqueos;  // "aviso_<unlock key>.wav" for each unlock
  engine::AudioClip terminado;                 // the end of an exercise that unlocks nothing

  static void Reflect(engine::TypeInfo<AvisosVoz>& t);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  struct Cue {
    engine::AudioClip clip;
    float due = 0;  // running time from which it may start
  };

  // The cue for the marks passed between the last frame's remaining time and `now`, if any.
  std::optional<engine::AudioClip> Crossed(float before, float now, float total) const;
  // The end-of-exercise cue for the timer's exercise.
  const engine::AudioClip& EndCue() const;

  bool on_ = true;             // the person's setting, read when the screen opens
  std::optional<float> last_;  // remaining time seen last frame
  std::optional<Cue> pending_;
};

}  // namespace app
