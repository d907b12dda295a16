/*
 * Keeps the state of clip players and animators for front ends to render. A clip's position is not
 * stored but worked out from the running time and startedAt_; Pause saves it in pausedAt_ and
 * UnPause shifts the start to match. OnFrame ends clips that do not loop and sleeps when nothing
 * plays, so whatever starts a clip must call WakeFrames.
 */
#include "engine/ui/media.hpp"

#include <type_traits>

#include "engine/core/runtime.hpp"

namespace engine {

bool AudioPaused(Runtime& runtime) { return runtime.Shared<AudioPause>().paused; }

void SetAudioPaused(Runtime& runtime, bool paused) { runtime.Shared<AudioPause>().paused = paused; }

void ClipStarts::Add(const Object& player, const std::string& clip) {
  starts.push_back({++last, player.weak_from_this(), clip});
  // The 33rd start drops number 1, so a reader that falls further behind sees a gap in the
  // numbers.
  if (starts.size() > kKept) starts.pop_front();
}

void Animator::SetBool(const std::string& name, bool value) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    GetRuntime().GetLog().Write("warning: Animator::SetBool(): \"" + GetObject().Path() +
                                "\" has no parameter \"" + name + "\"; nothing was set");
    return;
  }
  SetShown(it->second, value);
}

bool Animator::GetBool(const std::string& name) const {
  auto it = parameters_.find(name);
  return it != parameters_.end() && it->second;
}

void Animator::Declare(const std::string& name, bool value) {
  parameters_[name] = value;
  ShowChange();
}

void Animator::Reflect(TypeInfo<Animator>& t) { t.Field("parameters", &Animator::parameters_); }

template <class Clip>
void ClipPlayer<Clip>::Play() {
  if (!clip_) return;
  isPlaying_ = true;
  this->WakeFrames();
  startedAt_ = GetRuntime().GetTime().time;
  this->ShowChange();  // a start again shows as one, though it was playing before
  if constexpr (std::is_same_v<Clip, AudioClip>) {
    GetRuntime().template Shared<ClipStarts>().Add(GetObject(), clip_.Name());
  }
  pausedAt_.reset();
}

template <class Clip>
void ClipPlayer<Clip>::Pause() {
  if (!isPlaying_) return;
  // Read before the flag is cleared, because PlayingFor gives 0 once isPlaying_ is false.
  pausedAt_ = PlayingFor();
  this->SetShown(isPlaying_, false);
}

template <class Clip>
void ClipPlayer<Clip>::UnPause() {
  if (!pausedAt_) return;
  isPlaying_ = true;
  this->WakeFrames();
  // Paused 3 seconds in and resumed at time 20, the clip gets start 17, so PlayingFor goes on from
  // 3.
  startedAt_ = GetRuntime().GetTime().time - *pausedAt_;
  this->ShowChange();
  pausedAt_.reset();
}

template <class Clip>
float ClipPlayer<Clip>::PlayingFor() const {
  return isPlaying_ ? GetRuntime().GetTime().time - startedAt_ : 0.0f;
}

template <class Clip>
void ClipPlayer<Clip>::OnEnable() {
  if (playOnAwake) Play();
}

template <class Clip>
void ClipPlayer<Clip>::OnFrame() {
  // A length of 0 is unknown: such a clip plays until stopped.
  const float length = clip_.Length();
  // A 5 second clip started at 10 ends in the first frame at 15 or later; a looping one keeps
  // counting past its length.
  if (isPlaying_ && !loop_ && length > 0 && GetRuntime().GetTime().time - startedAt_ >= length) {
    this->SetShown(isPlaying_, false);
  }
  // Stopped, it has no end to look for until Play or UnPause wakes it.
  if (!isPlaying_) this->SleepFrames();
}

// The member templates are defined in this source, so another clip type needs its own
// instantiation here.
template class ClipPlayer<AudioClip>;
template class ClipPlayer<VideoClip>;

void AudioSource::PlayOneShot(const AudioClip& once) {
  if (!once) return;
  lastOneShot_ = once;
  // The count tells apart two one-shots of the same clip, which leave lastOneShot_ equal.
  ++oneShots_;
  ShowChange();
}

void AudioSource::Reflect(TypeInfo<AudioSource>& t) {
  ReflectPlayer(t);
  t.Field("lastOneShot", &AudioSource::lastOneShot_)
      .Field("oneShots", &AudioSource::oneShots_)
      .Field("volume", &AudioSource::volume_)
      .Field("ignorePause", &AudioSource::ignorePause_);
  ReflectControls(t);
}

void VideoPlayer::Reflect(TypeInfo<VideoPlayer>& t) {
  ReflectPlayer(t);
  ReflectControls(t);
}

}  // namespace engine
