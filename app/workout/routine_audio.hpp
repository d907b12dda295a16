#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/state/catalogue.hpp"
#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/media.hpp"

namespace app {

class AudioCtrl;

// One audio clip field of a routine audio controller: the home exercise whose clip it holds
// ("" for the machines' one clip); its name is the catalogue's.
template <class Controller>
struct ClipField {
  std::string_view exercise;
  engine::AudioClip Controller::*member;

  constexpr std::string_view Name() const {
    // Every exercise named here is the catalogue's: KnownExercises checks each list as it
    // builds, which the analyzer cannot see.
    // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker)
    return exercise.empty() ? catalogue::kMachineAudioClip
                            : catalogue::FindExercise(exercise)->clipField;
  }
};

// Whether every exercise `fields` names is one of the catalogue's (checked where each
// controller lists its fields, so a renamed id does not build).
template <class Controller, std::size_t N>
constexpr bool KnownExercises(const std::array<ClipField<Controller>, N>& fields) {
  for (const auto& f : fields) {
    bool known = f.exercise.empty();
    for (const auto& row : catalogue::kHomeExercises) known = known || row.id == f.exercise;
    if (!known) return false;
  }
  return true;
}

// Class-wide values of one routine audio controller class; each class has its own.
template <class Controller>
struct InsanceShared {
  engine::Ref<AudioCtrl> insance;  // only AudioCtrl fills it; nothing reads it
};

// A routine scene's audio track and its sound button. Every routine controller opens muted,
// pauses all audio to match and starts the clip of the stored exercise; the button toggles the
// mute and the global audio pause together. The six controller classes differ only in what
// `Controller` declares: its clip fields (kClipFields, in declaration order), the category whose
// exercise ids pick them (kCategory; none means its one clip plays for every id) and whether it
// claims `insance` (kClaimsInsance).
template <class Controller>
class RoutineAudio : public engine::Component {
 public:
  engine::Ref<engine::Object> soundOnIcon;
  engine::Ref<engine::Object> soundOffIcon;
  engine::Ref<engine::AudioSource> clip;  // the player that is started and restarted

  // Gives the player on this object the clip of the id stored under "Ejercicio" and starts
  // `clip`; an id without a clip starts nothing.
  void CambiarAudio();
  // Toggles the mute, sets the global audio pause to match and updates the icons.
  void OnButtonPress();
  // Shows the icon that matches the mute state and hides the other.
  void UpdateButtonIcon();
  // Restarts `clip` from the beginning, heard or not.
  void ReiniciarMusic();
  static void Reflect(engine::TypeInfo<Controller>& t);

 protected:
  void OnFirstFrame() override;

 private:
  void Assign(engine::AudioClip Controller::*member);

  bool muted = true;  // not remembered: every routine scene opens muted
};

// Abdominals.
class AudioCtrl : public RoutineAudio<AudioCtrl> {
 public:
  engine::AudioClip audioAbs, audioPlancha, audioBicicleta;

  static constexpr std::optional<catalogue::Category> kCategory = catalogue::Category::kAbs;
  static constexpr bool kClaimsInsance = true;
  static std::span<const ClipField<AudioCtrl>> ClipFields();
};

// Arms.
class AudioCtrlBrazo : public RoutineAudio<AudioCtrlBrazo> {
 public:
  engine::AudioClip audioLagartija, audioBbrazo, audioFondo;

  static constexpr std::optional<catalogue::Category> kCategory = catalogue::Category::kBrazos;
  static constexpr bool kClaimsInsance = false;
  static std::span<const ClipField<AudioCtrlBrazo>> ClipFields();
};

// Warm-up.
class AudioCtrlCalenta : public RoutineAudio<AudioCtrlCalenta> {
 public:
  engine::AudioClip audioFlexionT, audioFlexionP, audioCaminar;

  static constexpr std::optional<catalogue::Category> kCategory = catalogue::Category::kCalentar;
  static constexpr bool kClaimsInsance = false;
  static std::span<const ClipField<AudioCtrlCalenta>> ClipFields();
};

// Glutes.
class AudioCtrlGluteos : public RoutineAudio<AudioCtrlGluteos> {
 public:
  engine::AudioClip audioSentadilla, audioPatada, audioElevaPie;

  static constexpr std::optional<catalogue::Category> kCategory = catalogue::Category::kGluteos;
  static constexpr bool kClaimsInsance = false;
  static std::span<const ClipField<AudioCtrlGluteos>> ClipFields();
};

// High-intensity intervals: four clips.
class AudioCtrlHit : public RoutineAudio<AudioCtrlHit> {
 public:
  engine::AudioClip audioSalto, audioBurpee, audioTrotar, audioSaltocruz;

  static constexpr std::optional<catalogue::Category> kCategory = catalogue::Category::kHit;
  static constexpr bool kClaimsInsance = false;
  static std::span<const ClipField<AudioCtrlHit>> ClipFields();
};

// The outdoor chest press: one clip for the whole scene, whatever the exercise.
class AudioCtrlPressPecho : public RoutineAudio<AudioCtrlPressPecho> {
 public:
  engine::AudioClip audioScene;

  static constexpr std::optional<catalogue::Category> kCategory = std::nullopt;
  static constexpr bool kClaimsInsance = false;
  static std::span<const ClipField<AudioCtrlPressPecho>> ClipFields();
};

extern template class RoutineAudio<AudioCtrl>;
extern template class RoutineAudio<AudioCtrlBrazo>;
extern template class RoutineAudio<AudioCtrlCalenta>;
extern template class RoutineAudio<AudioCtrlGluteos>;
extern template class RoutineAudio<AudioCtrlHit>;
extern template class RoutineAudio<AudioCtrlPressPecho>;

// Three clips of the abdominal routine, kept together; nothing creates or reads one.
struct PlayerAudio {
  engine::AudioClip audioAbs;
  engine::AudioClip audioPlancha;
  engine::AudioClip audioBicicleta;
  static void Reflect(engine::RecordBuilder<PlayerAudio>& r);
};

// A sound-effect component with nothing to do yet.
class AudioFX : public engine::Component {};

}  // namespace app
