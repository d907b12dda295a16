#include "app/workout/routine_audio.hpp"

#include <array>
#include <string>

#include "app/workout/own_component.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

template <class Controller>
void RoutineAudio<Controller>::OnFirstFrame() {
  if constexpr (Controller::kClaimsInsance) {
    auto& insance = GetRuntime().template Shared<InsanceShared<Controller>>().insance;
    if (!insance.IsSet()) insance = static_cast<Controller*>(this);
  }
  UpdateButtonIcon();
  engine::SetAudioPaused(GetRuntime(), muted);
  CambiarAudio();
}

template <class Controller>
void RoutineAudio<Controller>::Assign(engine::AudioClip Controller::*member) {
  OwnComponent<engine::AudioSource>(*this, "AudioSource").clip =
      static_cast<Controller&>(*this).*member;
  clip->Play();
}

template <class Controller>
void RoutineAudio<Controller>::CambiarAudio() {
  const auto fields = Controller::ClipFields();
  if constexpr (!Controller::kCategory.has_value()) {
    Assign(fields.front().member);
  } else {
    // The category's exercises name the clip field each of them plays.
    for (const cat::HomeExercise& exercise : cat::ExercisesOf(*Controller::kCategory)) {
      if (GetRuntime().GetPrefs().GetString(cat::keys::kEjercicio) != exercise.id) continue;
      for (const ClipField<Controller>& field : fields) {
        if (field.name == exercise.clipField) Assign(field.member);
      }
    }
  }
}

template <class Controller>
void RoutineAudio<Controller>::OnButtonPress() {
  muted = !muted;
  engine::SetAudioPaused(GetRuntime(), muted);
  UpdateButtonIcon();
}

template <class Controller>
void RoutineAudio<Controller>::UpdateButtonIcon() {
  if (muted) {
    soundOnIcon->SetActive(false);
    soundOffIcon->SetActive(true);
  } else {
    soundOnIcon->SetActive(true);
    soundOffIcon->SetActive(false);
  }
}

template <class Controller>
void RoutineAudio<Controller>::ReiniciarMusic() {
  clip->Stop();
  clip->Play();
}

template <class Controller>
void RoutineAudio<Controller>::Reflect(engine::TypeInfo<Controller>& t) {
  t.Field("soundOnIcon", &RoutineAudio::soundOnIcon)
      .Field("soundOffIcon", &RoutineAudio::soundOffIcon)
      .ReadOnlyField("muted", &RoutineAudio::muted);
  for (const ClipField<Controller>& field : Controller::ClipFields()) {
    t.Field(std::string(field.name), field.member);
  }
  t.Field("clip", &RoutineAudio::clip)
      .ClassField("insance", &InsanceShared<Controller>::insance)
      .Method("CambiarAudio", &RoutineAudio::CambiarAudio)
      .Method("OnButtonPress", &RoutineAudio::OnButtonPress)
      .Method("UpdateButtonIcon", &RoutineAudio::UpdateButtonIcon)
      .Method("ReiniciarMusic", &RoutineAudio::ReiniciarMusic);
}

std::span<const ClipField<AudioCtrl>> AudioCtrl::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrl>, 3> kFields{{
      {"audioAbs", &AudioCtrl::audioAbs},
      {"audioPlancha", &AudioCtrl::audioPlancha},
      {"audioBicicleta", &AudioCtrl::audioBicicleta},
  }};
  return kFields;
}

std::span<const ClipField<AudioCtrlBrazo>> AudioCtrlBrazo::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlBrazo>, 3> kFields{{
      {"audioLagartija", &AudioCtrlBrazo::audioLagartija},
      {"audioBbrazo", &AudioCtrlBrazo::audioBbrazo},
      {"audioFondo", &AudioCtrlBrazo::audioFondo},
  }};
  return kFields;
}

std::span<const ClipField<AudioCtrlCalenta>> AudioCtrlCalenta::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlCalenta>, 3> kFields{{
      {"audioFlexionT", &AudioCtrlCalenta::audioFlexionT},
      {"audioFlexionP", &AudioCtrlCalenta::audioFlexionP},
      {"audioCaminar", &AudioCtrlCalenta::audioCaminar},
  }};
  return kFields;
}

std::span<const ClipField<AudioCtrlGluteos>> AudioCtrlGluteos::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlGluteos>, 3> kFields{{
      {"audioSentadilla", &AudioCtrlGluteos::audioSentadilla},
      {"audioPatada", &AudioCtrlGluteos::audioPatada},
      {"audioElevaPie", &AudioCtrlGluteos::audioElevaPie},
  }};
  return kFields;
}

std::span<const ClipField<AudioCtrlHit>> AudioCtrlHit::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlHit>, 4> kFields{{
      {"audioSalto", &AudioCtrlHit::audioSalto},
      {"audioBurpee", &AudioCtrlHit::audioBurpee},
      {"audioTrotar", &AudioCtrlHit::audioTrotar},
      {"audioSaltocruz", &AudioCtrlHit::audioSaltocruz},
  }};
  return kFields;
}

std::span<const ClipField<AudioCtrlPressPecho>> AudioCtrlPressPecho::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlPressPecho>, 1> kFields{{
      {"audioScene", &AudioCtrlPressPecho::audioScene},
  }};
  return kFields;
}

void PlayerAudio::Reflect(engine::RecordBuilder<PlayerAudio>& r) {
  r.Field("audioAbs", &PlayerAudio::audioAbs)
      .Field("audioPlancha", &PlayerAudio::audioPlancha)
      .Field("audioBicicleta", &PlayerAudio::audioBicicleta);
}

template class RoutineAudio<AudioCtrl>;
template class RoutineAudio<AudioCtrlBrazo>;
template class RoutineAudio<AudioCtrlCalenta>;
template class RoutineAudio<AudioCtrlGluteos>;
template class RoutineAudio<AudioCtrlHit>;
template class RoutineAudio<AudioCtrlPressPecho>;

}  // namespace app
