#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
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

// The latest audio clips started on the app's players, oldest first, each with a number that
// counts them from the start of the run: a front end that looks between frames hears a clip
// that started and ended in between.
struct ClipStarts {
  static constexpr std::size_t kKept = 32;
  struct Start {
    long seq = 0;
    std::weak_ptr<const Object> player;
    std::string clip;
  };
  std::deque<Start> starts;
  long last = 0;  // the number of the latest start; 0 before the first

  void Add(const Object& player, const std::string& clip);
};

// Named boolean parameters that drive an animation; content declares them with defaults.
class Animator : public Component {
 public:
  const std::map<std::string, bool>& parameters = parameters_;

  // Sets a declared parameter; an unknown one logs a warning and sets nothing.
  void SetBool(const std::string& name, bool value);
  // The parameter's value; false when it is not declared.
  bool GetBool(const std::string& name) const;
  // Declares a parameter with its value, as content declares one.
  void Declare(const std::string& name, bool value);
  static void Reflect(TypeInfo<Animator>& t);

 private:
  std::map<std::string, bool> parameters_;
};

// What every clip player shares: a clip, a playing flag that is true from Play until Stop or
// the clip's end (whatever the global pause), looping, and starting on enable. `Clip` is the
// clip's handle type; the named players below add only what is their own.
template <class Clip>
class ClipPlayer : public Component {
 public:
  const Clip& clip = clip_;
  const bool& isPlaying = isPlaying_;
  const bool& loop = loop_;
  bool playOnAwake = false;

  // Assigns the clip that Play starts; what is playing goes on until then.
  void SetClip(const Clip& value) { this->SetShown(clip_, value); }
  void SetLoop(bool value) { this->SetShown(loop_, value); }
  // Starts the assigned clip from its beginning (nothing without a clip).
  void Play();
  void Stop() {
    this->SetShown(isPlaying_, false);
    pausedAt_.reset();
  }
  // Stops a playing clip where it is, for UnPause to go on from there; nothing otherwise.
  void Pause();
  // Goes on from where Pause left the clip, as if it had played on from a later start; nothing
  // when it was not paused (a Play or Stop in between forgets the pause).
  void UnPause();
  // Seconds since Play, for front ends that render the clip; 0 when not playing.
  float PlayingFor() const;
  // The running time of the last Play, so a front end can tell a restart and join mid-clip.
  float StartedAt() const { return startedAt_; }

 protected:
  // The fields and methods every player registers, under the same names.
  template <class Player>
  static void ReflectPlayer(TypeInfo<Player>& t) {
    t.Field("clip", &Player::clip_)
        .Field("isPlaying", &Player::isPlaying_)
        .Field("loop", &Player::loop_)
        .Field("playOnAwake", &Player::playOnAwake);
  }
  template <class Player>
  static void ReflectControls(TypeInfo<Player>& t) {
    t.Method("Play", &Player::Play)
        .Method("Stop", &Player::Stop)
        .Method("Pause", &Player::Pause)
        .Method("UnPause", &Player::UnPause);
  }

  void OnEnable() override;
  void OnFrame() override;

 private:
  Clip clip_;
  bool isPlaying_ = false;
  bool loop_ = false;
  float startedAt_ = 0;
  std::optional<float> pausedAt_;  // seconds into the clip when paused
};

extern template class ClipPlayer<AudioClip>;
extern template class ClipPlayer<VideoClip>;

// Plays an audio clip, and one-shots over it.
class AudioSource : public ClipPlayer<AudioClip> {
 public:
  const AudioClip& lastOneShot = lastOneShot_;  // the clip most recently played once over it
  const int& oneShots = oneShots_;              // how many one-shots were played
  const float& volume = volume_;           // 0..1, how loud front ends play it and its one-shots
  const bool& ignorePause = ignorePause_;  // heard even while the global audio pause holds

  // Plays `once` over whatever is playing, leaving the assigned clip as it is.
  void PlayOneShot(const AudioClip& once);
  void SetVolume(float value) { SetShown(volume_, value); }
  void SetIgnorePause(bool value) { SetShown(ignorePause_, value); }
  static void Reflect(TypeInfo<AudioSource>& t);

 private:
  AudioClip lastOneShot_;
  int oneShots_ = 0;
  float volume_ = 1;
  bool ignorePause_ = false;
};

// Plays a video clip.
class VideoPlayer : public ClipPlayer<VideoClip> {
 public:
  static void Reflect(TypeInfo<VideoPlayer>& t);
};

}  // namespace engine
