#include "app/workout/workout_cues.hpp"

#include <cmath>

#include "app/state/catalogue.hpp"
#include "app/workout/workout_timer.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace {

constexpr float kMinute = 60;
constexpr float kCountFrom = 10;
// The half-time cue is left out when it would fall within this of the minute cue or the count.
constexpr float kApart = 5;

}  // namespace

std::optional<engine::AudioClip> AvisosVoz::Crossed(float before, float now, float total) const {
  // A mark is said as the clock comes to show it: the clock shows whole seconds, dropping the
  // fraction, so it reads n from the moment the remaining time falls below n + 1.
  const float was = std::floor(before);
  const float is = std::floor(now);
  // Within one shown second no mark is passed: what most frames find, so they stop here.
  if (is >= was) return std::nullopt;
  auto passed = [&](float mark) {
    const float shown = std::floor(mark);
    return was > shown && is <= shown;
  };
  // The lowest mark passed wins: after a long frame only the latest cue is worth saying.
  for (int n = 1; n <= static_cast<int>(kCountFrom); ++n) {
    if (passed(static_cast<float>(n)) && static_cast<std::size_t>(n) <= cuenta.size()) {
      return cuenta[static_cast<std::size_t>(n) - 1];
    }
  }
  if (total > kMinute + kApart && passed(kMinute)) return unMinuto;
  const float half = total / 2;
  if (half > kCountFrom + kApart && std::fabs(half - kMinute) >= kApart && passed(half)) {
    return mitad;
  }
  return std::nullopt;
}

const engine::AudioClip& AvisosVoz::EndCue() const {
  if (const auto key = catalogue::FinishingKeyFor(temporizador->rutina)) {
    const std::string name = "aviso_" + std::string(*key) + ".wav";
    for (const engine::AudioClip& clip : desbloqueos) {
      if (clip.Name() == name) return clip;
    }
  }
  return terminado;
}

void AvisosVoz::OnFirstFrame() { on_ = On(GetRuntime().GetPrefs()); }

void AvisosVoz::OnFrame() {
  // Cues off when the screen opened stay off on it (read once, at the first frame).
  if (!on_) {
    SleepFrames();
    return;
  }
  engine::Runtime& runtime = GetRuntime();
  const float now = runtime.GetTime().time;
  const CtrTiempo& timer = *temporizador;
  const float remaining = timer.tiempoAMostrarEnSegundos;

  if (last_ && remaining > *last_) {
    // Started again from the top: what was waiting belongs to the old run.
    pending_.reset();
  } else if (last_ && *last_ >= 0 && remaining < 0) {
    // Finished on this frame (or the last): said once the end bell has rung.
    pending_ = Cue{EndCue(), now + timer.tiempoTerminado.Length()};
  } else if (last_) {
    if (auto clip = Crossed(*last_, remaining, timer.tiempoInical)) {
      pending_ = Cue{*clip, now};
    }
  }
  last_ = remaining;

  // A pause silences what was about to be said; the end's cue comes after the timer paused.
  if (pending_ && timer.estaPausado && remaining >= 0) pending_.reset();
  // Nothing waiting and a timer standing still: its next step wakes this again.
  if (!pending_ && timer.estaPausado) {
    temporizador->AvisarAlCambiar(*this);
    SleepFrames();
    return;
  }
  if (!pending_ || now < pending_->due) return;
  if (now - pending_->due > kStaleAfter || !pending_->clip) {
    pending_.reset();
    return;
  }
  engine::AudioSource& player = *voz;
  if (player.isPlaying) return;
  player.SetClip(pending_->clip);
  player.Play();
  pending_.reset();
}

void AvisosVoz::Reflect(engine::TypeInfo<AvisosVoz>& t) {
  t.Field("temporizador", &AvisosVoz::temporizador)
      .Field("voz", &AvisosVoz::voz)
      .Field("mitad", &AvisosVoz::mitad)
      .Field("unMinuto", &AvisosVoz::unMinuto)
      .Field("cuenta", &AvisosVoz::cuenta)
      .Field("desbloqueos", &AvisosVoz::desbloqueos)
      .Field("terminado", &AvisosVoz::terminado);
}

}  // namespace app
