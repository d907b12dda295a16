/*
 * Runs the sound track of a routine scene through one template shared by six controller classes.
 * The first frame sets the icons and the global audio pause from the mute state, then CambiarAudio
 * compares the stored exercise id with the controller's ClipFields list and Assign starts the
 * matching clip. The same lists supply the reflected clip fields, so lookup and content names stay
 * in step. The template bodies live here and are instantiated at the end for each controller.
 */
#include "app/workout/routine_audio.hpp"

#include <array>
#include <string>

#include "app/workout/own_component.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace cat = catalogue;

template <class Controller>
void RoutineAudio<Controller>::OnFirstFrame() {
  // The Ref holds an AudioCtrl, so the assignment fits only that class; for the others the whole
  // branch is dropped at compile time. The first claimant keeps the slot while it stays set.
  if constexpr (Controller::kClaimsInsance) {
    auto& insance = GetRuntime().template Shared<InsanceShared<Controller>>().insance;
    if (!insance.IsSet()) insance = static_cast<Controller*>(this);
  }
  UpdateButtonIcon();
  // The pause is set before the clip starts, so a scene that opens muted does not let the start of
  // the track be heard.
  engine::SetAudioPaused(GetRuntime(), muted);
  CambiarAudio();
}

template <class Controller>
void RoutineAudio<Controller>::Assign(engine::AudioClip Controller::*member) {
  // The new clip goes to the AudioSource on this object, while Play goes to the one `clip` refers
  // to; content has to point `clip` at this object's source for the new clip to be the one
  // started. Without an AudioSource here, OwnComponent throws before Play is reached.
  OwnComponent<engine::AudioSource>(*this, "AudioSource")
      .SetClip(static_cast<Controller&>(*this).*member);
  clip->Play();
}

template <class Controller>
void RoutineAudio<Controller>::CambiarAudio() {
  // Without a category the stored id is not read at all and the first field is played, so such a
  // controller must list at least one.
  const auto fields = Controller::ClipFields();
  if constexpr (!Controller::kCategory.has_value()) {
    Assign(fields.front().member);
  } else {
    // The category's exercises name the clip field each of them plays.
    for (const cat::HomeExercise& exercise : cat::ExercisesOf(*Controller::kCategory)) {
      // With "plancha" stored, AudioCtrl skips its category's other exercises and, at that id,
      // assigns audioPlancha. An id from another category matches no row, and neither the clip nor
      // the player is touched.
      if (GetRuntime().GetPrefs().GetString(cat::keys::kEjercicio) != exercise.id) continue;
      for (const ClipField<Controller>& field : fields) {
        if (field.exercise == exercise.id) Assign(field.member);
      }
    }
  }
}

template <class Controller>
void RoutineAudio<Controller>::OnButtonPress() {
  // The flip comes first because both the pause and the icons are worked out from the new value.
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
  // The global pause is left alone, so restarting while muted does not unmute.
  clip->Stop();
  clip->Play();
}

template <class Controller>
void RoutineAudio<Controller>::Reflect(engine::TypeInfo<Controller>& t) {
  t.Field("soundOnIcon", &RoutineAudio::soundOnIcon)
      .Field("soundOffIcon", &RoutineAudio::soundOffIcon)
      .ReadOnlyField("muted", &RoutineAudio::muted);
  // Clip fields belong to the Controller, not to this base, and take their reflected names from
  // the catalogue through Name().
  for (const ClipField<Controller>& field : Controller::ClipFields()) {
    t.Field(std::string(field.Name()), field.member);
  }
  t.Field("clip", &RoutineAudio::clip)
      .ClassField("insance", &InsanceShared<Controller>::insance)
      .Method("CambiarAudio", &RoutineAudio::CambiarAudio)
      .Method("OnButtonPress", &RoutineAudio::OnButtonPress)
      .Method("UpdateButtonIcon", &RoutineAudio::UpdateButtonIcon)
      .Method("ReiniciarMusic", &RoutineAudio::ReiniciarMusic);
}

std::span<const ClipField<AudioCtrl>> AudioCtrl::ClipFields() {
  // Static storage keeps the array alive after the return; the span handed out only points into
  // it.
  static constexpr std::array<ClipField<AudioCtrl>, 3> kFields{{
      {"abs", &AudioCtrl::audioAbs},
      {"plancha", &AudioCtrl::audioPlancha},
      {"bicicleta", &AudioCtrl::audioBicicleta},
  }};
  static_assert(KnownExercises(kFields));
  return kFields;
}

std::span<const ClipField<AudioCtrlBrazo>> AudioCtrlBrazo::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlBrazo>, 3> kFields{{
      {"lagartija", &AudioCtrlBrazo::audioLagartija},
      {"brazo", &AudioCtrlBrazo::audioBbrazo},
      {"fondo", &AudioCtrlBrazo::audioFondo},
  }};
  static_assert(KnownExercises(kFields));
  return kFields;
}

std::span<const ClipField<AudioCtrlCalenta>> AudioCtrlCalenta::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlCalenta>, 3> kFields{{
      {"flexionT", &AudioCtrlCalenta::audioFlexionT},
      {"flexionP", &AudioCtrlCalenta::audioFlexionP},
      {"caminar", &AudioCtrlCalenta::audioCaminar},
  }};
  static_assert(KnownExercises(kFields));
  return kFields;
}

std::span<const ClipField<AudioCtrlGluteos>> AudioCtrlGluteos::ClipFields() {
  static constexpr std::array<ClipField<AudioCtrlGluteos>, 3> kFields{{
      {"sentadilla", &AudioCtrlGluteos::audioSentadilla},
      {"patada", &AudioCtrlGluteos::audioPatada},
      {"elevaPie", &AudioCtrlGluteos::audioElevaPie},
  }};
  static_assert(KnownExercises(kFields));
  return kFields;
}

std::span<const ClipField<AudioCtrlHit>> AudioCtrlHit::ClipFields() {
  // Four entries where others have three: the span carries its own length, so the callers' loops
  // need no change.
  static constexpr std::array<ClipField<AudioCtrlHit>, 4> kFields{{
      {"salto", &AudioCtrlHit::audioSalto},
      {"burpee", &AudioCtrlHit::audioBurpee},
      {"trotar", &AudioCtrlHit::audioTrotar},
      {"saltocruz", &AudioCtrlHit::audioSaltocruz},
  }};
  static_assert(KnownExercises(kFields));
  return kFields;
}

std::span<const ClipField<AudioCtrlPressPecho>> AudioCtrlPressPecho::ClipFields() {
  // The empty id marks the clip tied to no exercise: KnownExercises accepts it and Name() answers
  // with the machines' clip field name.
  static constexpr std::array<ClipField<AudioCtrlPressPecho>, 1> kFields{{
      {"", &AudioCtrlPressPecho::audioScene},
  }};
  static_assert(KnownExercises(kFields));
  return kFields;
}

void PlayerAudio::Reflect(engine::RecordBuilder<PlayerAudio>& r) {
  r.Field("audioAbs", &PlayerAudio::audioAbs)
      .Field("audioPlancha", &PlayerAudio::audioPlancha)
      .Field("audioBicicleta", &PlayerAudio::audioBicicleta);
}

// The header declares these instantiations extern, so users link against the ones made here. A new
// controller needs a line in both places.
template class RoutineAudio<AudioCtrl>;
template class RoutineAudio<AudioCtrlBrazo>;
template class RoutineAudio<AudioCtrlCalenta>;
template class RoutineAudio<AudioCtrlGluteos>;
template class RoutineAudio<AudioCtrlHit>;
template class RoutineAudio<AudioCtrlPressPecho>;

}  // namespace app
