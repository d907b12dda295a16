#include "engine/ui/media.hpp"

#include <type_traits>

#include "engine/core/runtime.hpp"

namespace engine {

bool AudioPaused(Runtime& runtime) { return runtime.Shared<AudioPause>().paused; }

void SetAudioPaused(Runtime& runtime, bool paused) { runtime.Shared<AudioPause>().paused = paused; }

void ClipStarts::Add(const Object& player, const std::string& clip) {
  starts.push_back({++last, player.weak_from_this(), clip});
  if (starts.size() > kKept) starts.pop_front();
}

void Animator::SetBool(const std::string& name, bool value) {
  auto it = parameters.find(name);
  if (it == parameters.end()) {
    GetRuntime().GetLog().Write("warning: Animator::SetBool(): \"" + GetObject().Path() +
                                "\" has no parameter \"" + name + "\"; nothing was set");
    return;
  }
  it->second = value;
}

bool Animator::GetBool(const std::string& name) const {
  auto it = parameters.find(name);
  return it != parameters.end() && it->second;
}

void Animator::Reflect(TypeInfo<Animator>& t) { t.Field("parameters", &Animator::parameters); }

template <class Clip>
void ClipPlayer<Clip>::Play() {
  if (!clip) return;
  isPlaying = true;
  startedAt_ = GetRuntime().GetTime().time;
  if constexpr (std::is_same_v<Clip, AudioClip>) {
    GetRuntime().template Shared<ClipStarts>().Add(GetObject(), clip.Name());
  }
  pausedAt_.reset();
}

template <class Clip>
void ClipPlayer<Clip>::Pause() {
  if (!isPlaying) return;
  pausedAt_ = PlayingFor();
  isPlaying = false;
}

template <class Clip>
void ClipPlayer<Clip>::UnPause() {
  if (!pausedAt_) return;
  isPlaying = true;
  startedAt_ = GetRuntime().GetTime().time - *pausedAt_;
  pausedAt_.reset();
}

template <class Clip>
float ClipPlayer<Clip>::PlayingFor() const {
  return isPlaying ? GetRuntime().GetTime().time - startedAt_ : 0.0f;
}

template <class Clip>
void ClipPlayer<Clip>::OnEnable() {
  if (playOnAwake) Play();
}

template <class Clip>
void ClipPlayer<Clip>::OnFrame() {
  // A length of 0 is unknown: such a clip plays until stopped.
  const float length = clip.Length();
  if (isPlaying && !loop && length > 0 && GetRuntime().GetTime().time - startedAt_ >= length) {
    isPlaying = false;
  }
}

template class ClipPlayer<AudioClip>;
template class ClipPlayer<VideoClip>;

void AudioSource::PlayOneShot(const AudioClip& once) {
  if (!once) return;
  lastOneShot = once;
  ++oneShots;
}

void AudioSource::Reflect(TypeInfo<AudioSource>& t) {
  ReflectPlayer(t);
  t.Field("lastOneShot", &AudioSource::lastOneShot)
      .Field("oneShots", &AudioSource::oneShots)
      .Field("volume", &AudioSource::volume)
      .Field("ignorePause", &AudioSource::ignorePause);
  ReflectControls(t);
}

void VideoPlayer::Reflect(TypeInfo<VideoPlayer>& t) {
  ReflectPlayer(t);
  ReflectControls(t);
}

}  // namespace engine
