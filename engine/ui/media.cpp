#include "engine/ui/media.hpp"

#include "engine/core/runtime.hpp"

namespace engine {

namespace {

// True while a clip of `length` seconds (0: unknown, plays until stopped) started at `start`
// is still going.
bool StillPlaying(Runtime& runtime, float start, float length, bool loop) {
  return loop || length <= 0 || runtime.GetTime().time - start < length;
}

}  // namespace

bool AudioPaused(Runtime& runtime) { return runtime.Shared<AudioPause>().paused; }

void SetAudioPaused(Runtime& runtime, bool paused) { runtime.Shared<AudioPause>().paused = paused; }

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

void AudioSource::Play() {
  if (!clip) return;
  isPlaying = true;
  startedAt_ = GetRuntime().GetTime().time;
}

void AudioSource::Stop() { isPlaying = false; }

void AudioSource::PlayOneShot(const AudioClip& once) {
  if (!once) return;
  lastOneShot = once;
  ++oneShots;
}

float AudioSource::PlayingFor() const {
  return isPlaying ? GetRuntime().GetTime().time - startedAt_ : 0.0f;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnFrame() {
  if (isPlaying && !StillPlaying(GetRuntime(), startedAt_, clip.Length(), loop)) isPlaying = false;
}

void AudioSource::Reflect(TypeInfo<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("isPlaying", &AudioSource::isPlaying)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("lastOneShot", &AudioSource::lastOneShot)
      .Field("oneShots", &AudioSource::oneShots)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

void VideoPlayer::Play() {
  if (!clip) return;
  isPlaying = true;
  startedAt_ = GetRuntime().GetTime().time;
}

void VideoPlayer::Stop() { isPlaying = false; }

void VideoPlayer::OnEnable() {
  if (playOnAwake) Play();
}

void VideoPlayer::OnFrame() {
  if (isPlaying && !StillPlaying(GetRuntime(), startedAt_, clip.Length(), loop)) isPlaying = false;
}

void VideoPlayer::Reflect(TypeInfo<VideoPlayer>& t) {
  t.Field("clip", &VideoPlayer::clip)
      .Field("isPlaying", &VideoPlayer::isPlaying)
      .Field("loop", &VideoPlayer::loop)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Method("Play", &VideoPlayer::Play)
      .Method("Stop", &VideoPlayer::Stop);
}

}  // namespace engine
