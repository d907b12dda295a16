#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/workout/workout_cues.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using workout_test::TimerParts;
using workout_test::World;

engine::AudioClip Spoken(std::string name, float seconds) {
  auto data = std::make_shared<engine::AssetData>();
  data->kind = engine::AssetKind::AudioClip;
  data->name = std::move(name);
  data->length = seconds;
  return engine::AudioClip(data);
}

struct Started {
  std::string clip;
  float at;
  float length;
  std::string clock;  // what the timer showed when it started
};

// A timer of `total` seconds for "abs" with its cues (each `length` long, the bell 1.8 s),
// started; Run() goes on in frames of `dt` and notes every cue started.
struct CueWorld : World {
  CueWorld(float total, float length, const char* setting = "") {
    scenes->Scene("Cues", [&](engine::Runtime& r) {
      AddController(r);
      timer = AddTimer(r, [&](app::CtrTiempo& t) {
        t.tiempoInical = total;
        t.rutina = "abs";
        t.tiempoTerminado = Spoken("fin.wav", 1.8f);
      });
      auto& o = r.CreateObject("Avisos");
      voice = &o.AddComponent<engine::AudioSource>();
      cues = &o.AddComponent<app::AvisosVoz>();
      cues->temporizador = timer.timer;
      cues->voz = voice;
      cues->mitad = Spoken("mitad", length);
      cues->unMinuto = Spoken("minuto", length);
      for (int n = 1; n <= 10; ++n) cues->cuenta.push_back(Spoken(std::to_string(n), length));
      cues->desbloqueos = {Spoken("aviso_Plancha.wav", length),
                           Spoken("aviso_Bicicleta.wav", length)};
      cues->terminado = Spoken("terminado", length);
    });
    rt->GetPrefs().SetString(app::AvisosVoz::kSetting, setting);
    Load("Cues");
    Frame(0);
    Press([&] { timer.timer->Reiniciar(); });
  }
  void Run(float seconds, float dt) {
    for (float t = 0; t < seconds; t += dt) {
      Frame(dt);
      if (voice->isPlaying && voice->PlayingFor() == 0) {
        started.push_back(
            {voice->clip.Name(), rt->GetTime().time, voice->clip.Length(), timer.label->text});
      }
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Started& s : started) names.push_back(s.clip);
    return names;
  }

  TimerParts timer;
  engine::AudioSource* voice = nullptr;
  app::AvisosVoz* cues = nullptr;
  std::vector<Started> started;
};

TEST(WorkoutCues, AWorkoutHearsHalfTimeTheLastMinuteTheCountAndTheUnlockInOrder) {
  CueWorld w(150, 0.4f);
  w.Run(160, 0.25f);
  EXPECT_THAT(w.Names(), ElementsAre("mitad", "minuto", "10", "9", "8", "7", "6", "5", "4", "3",
                                     "2", "1", "aviso_Bicicleta.wav"));
  // The unlock comes after the bell has rung.
  EXPECT_GE(w.started.back().at, w.started[w.started.size() - 2].at + 1.8f);
}

TEST(WorkoutCues, EachNumberIsSaidWhileTheClockShowsIt) {
  CueWorld w(75, 0.3f);
  w.Run(80, 1.0f / 60);
  std::vector<std::string> heard;
  for (const Started& s : w.started) heard.push_back(s.clip + " " + s.clock);
  EXPECT_THAT(heard, ElementsAre("minuto 01:00", "mitad 00:37", "10 00:10", "9 00:09", "8 00:08",
                                 "7 00:07", "6 00:06", "5 00:05", "4 00:04", "3 00:03", "2 00:02",
                                 "1 00:01", "aviso_Bicicleta.wav 00:00"));
}

TEST(WorkoutCues, CuesNeverOverlapAndOnesThatWaitedTooLongAreDropped) {
  // Each count word lasts 1.7 s: a word waits for the one before, and the next word replaces a
  // waiting one, so only some are said, one after the other.
  CueWorld w(30, 1.7f);
  w.Run(40, 0.1f);
  ASSERT_GE(w.started.size(), 3u);
  for (std::size_t i = 1; i < w.started.size(); ++i) {
    EXPECT_GE(w.started[i].at + 1e-4f, w.started[i - 1].at + w.started[i - 1].length)
        << w.started[i].clip;
  }
  EXPECT_LT(w.started.size(), 12u);
}

TEST(WorkoutCues, ALongFrameSaysOnlyTheLatestMarkPassed) {
  CueWorld w(20, 0.3f);
  w.Run(12, 1);       // 8 s left: "10", "9", "8"
  w.Run(4.5f, 4.5f);  // to 3.5 s, the clock at 00:03: past 7..3 in one frame
  EXPECT_THAT(w.Names(), ElementsAre("10", "9", "8", "3"));
}

TEST(WorkoutCues, ShortTotalsLeaveOutTheCuesThatWouldCrowdTheOthers) {
  const std::pair<float, std::vector<std::string>> cases[] = {
      {20, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "aviso_Bicicleta.wav"}},
      {60, {"mitad", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "aviso_Bicicleta.wav"}},
      {120, {"minuto", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "aviso_Bicicleta.wav"}},
  };
  for (const auto& [total, heard] : cases) {
    CueWorld w(total, 0.3f);
    w.Run(total + 5, 0.5f);
    EXPECT_THAT(w.Names(), ElementsAreArray(heard)) << total;
  }
}

TEST(WorkoutCues, CuesAreSaidWhileTheRoutineIsMuted) {
  CueWorld w(30, 0.3f);
  engine::SetAudioPaused(*w.rt, true);
  w.Run(34, 0.5f);
  EXPECT_THAT(w.Names(), ElementsAre("10", "9", "8", "7", "6", "5", "4", "3", "2", "1",
                                     "aviso_Bicicleta.wav"));
}

TEST(WorkoutCues, APauseSilencesTheCueAboutToBeSaid) {
  // Each word lasts 1.2 s, so "9" waits for "10" to end; the pause comes while it waits.
  CueWorld w(12, 1.2f);
  w.Run(2.5f, 0.5f);  // "10" at 00:10, "9" due at 00:09 and waiting
  w.Press([&] { w.timer.timer->Pausar(); });
  w.Run(5, 0.5f);
  EXPECT_THAT(w.Names(), ElementsAre("10"));
}

TEST(WorkoutCues, CuesTurnedOffInTheSettingsAreNeverSaid) {
  CueWorld w(12, 0.3f, "no");
  w.Run(15, 0.5f);
  EXPECT_TRUE(w.started.empty());
}

TEST(WorkoutCues, ARestartForgetsTheCueThatWasWaitingForTheBell) {
  CueWorld w(12, 0.3f);
  w.Run(12.5f, 0.5f);  // finished; the unlock cue waits for the bell
  w.Press([&] { w.timer.timer->Reiniciar(); });
  w.Run(3, 0.5f);
  EXPECT_THAT(w.Names(), ElementsAre("10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "10", "9"));
}

TEST(ClipPlayers, APausedClipGoesOnFromWhereItWas) {
  CueWorld w(600, 0.3f);  // no cue comes due in the seconds below
  w.voice->SetClip(Spoken("instruccion", 10));
  w.Press([&] { w.voice->Play(); });
  w.Run(2, 0.25f);
  w.Press([&] { w.voice->Pause(); });
  EXPECT_FALSE(w.voice->isPlaying);
  w.Run(3, 0.25f);
  w.Press([&] { w.voice->UnPause(); });
  EXPECT_TRUE(w.voice->isPlaying);
  EXPECT_NEAR(w.voice->PlayingFor(), 2, 1e-3);
  w.Run(7.5f, 0.25f);
  EXPECT_TRUE(w.voice->isPlaying);
  w.Run(1, 0.25f);
  EXPECT_FALSE(w.voice->isPlaying);
  // A pause forgotten by a stop is not taken up again.
  w.Press([&] { w.voice->Play(); });
  w.Press([&] { w.voice->Pause(); });
  w.Press([&] { w.voice->Stop(); });
  w.Press([&] { w.voice->UnPause(); });
  EXPECT_FALSE(w.voice->isPlaying);
}

}  // namespace
