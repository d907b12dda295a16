#pragma once

#include <map>
#include <string>

#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class Runtime;

// The one audio pause of the whole app, kept across scene changes: while it is set no player
// is heard, but players go on playing.
struct AudioPause {
  bool paused = false;
};
bool AudioPaused(Runtime& runtime);
void SetAudioPaused(Runtime& runtime, bool paused);

// Named boolean parameters that drive an animation; content declares them with defaults.
class Animator : public Component {
 public:
  std::map<std::string, bool> parameters;

  // Sets a declared parameter; an unknown one logs a warning and sets nothing.
  void SetBool(const std::string& name, bool value);
  // The parameter's value; false when it is not declared.
  bool GetBool(const std::string& name) const;
  static void Reflect(TypeInfo<Animator>& t);
};

// Plays an audio clip; `isPlaying` is true from Play until Stop or the clip's end, whatever
// the global pause.
class AudioSource : public Component {
 public:
  AudioClip clip;
  bool isPlaying = false;
  bool loop = false;
  bool playOnAwake = false;
  AudioClip lastOneShot;  // the clip most recently played once over the player
  int oneShots = 0;       // how many one-shots were played

  // Starts the assigned clip from its beginning (nothing without a clip).
  void Play();
  void Stop();
  // Plays `once` over whatever is playing, leaving the assigned clip as it is.
  void PlayOneShot(const AudioClip& once);
  // Seconds since Play, for front ends that render sound.
  float PlayingFor() const;
  static void Reflect(TypeInfo<AudioSource>& t);

 protected:
  void OnEnable() override;
  void OnFrame() override;

 private:
  float startedAt_ = 0;
};

// Plays a video clip; like AudioSource, `isPlaying` lasts until Stop or the clip's end.
class VideoPlayer : public Component {
 public:
  VideoClip clip;
  bool isPlaying = false;
  bool loop = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  static void Reflect(TypeInfo<VideoPlayer>& t);

 protected:
  void OnEnable() override;
  void OnFrame() override;

 private:
  float startedAt_ = 0;
};

}  // namespace engine
