/*
 * Runs the routine audio controllers and the scene's sound-effect player inside whole scenes of a
 * World and checks what can be seen from outside. A scene builder places the objects, loading and
 * the first frame let the controller pick its clip and open muted, and clicks then call its
 * methods by name. Two states matter and can disagree: the controller's own "muted" field and the
 * global pause held by the runtime. Playing a sound effect clears only the pause. The later tests
 * cover which controller holds "insance" and which sound-effect player stays when a scene has two.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/workout/routine_audio.hpp"
#include "app/workout/sound_effects.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using testing::ElementsAre;
using workout_test::Clip;
using workout_test::World;

// A field of `component` reached through the registry, as content and scripts reach it.
template <class T>
T& FieldOf(engine::Runtime& rt, engine::Component& component, const std::string& name) {
  // typeid on a reference to a polymorphic object gives its dynamic type, so a plain
  // engine::Component& still finds the fields of the concrete controller.
  const engine::ComponentType* type = rt.GetRegistry().Find(std::type_index(typeid(component)));
  const engine::FieldInfo* field = type->FindField(name);
  // A misspelled or renamed field stops the test here with its name instead of reading through a
  // null pointer.
  if (field == nullptr) throw std::runtime_error("no field " + name);
  // The cast is unchecked: T has to be exactly the type the field was registered with, for example
  // engine::Ref<engine::Object> for an icon and not engine::Object*.
  return *static_cast<T*>(field->address(&component, &rt));
}

// Plain pointers to objects that the runtime owns. They are of use only while the scene that built
// them is loaded.
struct Routine {
  engine::Component* audio = nullptr;
  engine::AudioSource* player = nullptr;
  engine::Object* on = nullptr;
  engine::Object* off = nullptr;
  engine::AudioSource* effects = nullptr;  // the scene's sound-effect player
};

// A routine audio controller of registered type `type` on "Audio", with its player, both icons
// and every clip field holding "<field>.wav"; then the scene's sound-effect player.
Routine AddRoutine(engine::Runtime& r, const std::string& type) {
  Routine s;
  s.on = &r.CreateObject("SonidoOn");
  s.off = &r.CreateObject("SonidoOff");
  auto& o = r.CreateObject("Audio");
  s.player = &o.AddComponent<engine::AudioSource>();
  // The concrete class is known only by its registered name, so the component comes back as the
  // base type and its fields have to be set through FieldOf.
  s.audio = &o.AddComponent(*r.GetRegistry().Find(type));
  FieldOf<engine::Ref<engine::Object>>(r, *s.audio, "soundOnIcon") = s.on;
  FieldOf<engine::Ref<engine::Object>>(r, *s.audio, "soundOffIcon") = s.off;
  FieldOf<engine::Ref<engine::AudioSource>>(r, *s.audio, "clip") = s.player;
  for (const auto& field : r.GetRegistry().Find(type)->fields) {
    // rfind with position 0 matches only at the start, so this is a prefix test. "audioAbs"
    // receives "audioAbs.wav", while "clip", "insance" and the icons, which do not hold an
    // AudioClip, are passed over.
    if (field.name.rfind("audio", 0) == 0)
      *static_cast<engine::AudioClip*>(field.address(s.audio, &r)) = Clip(field.name + ".wav");
  }
  s.effects = &World::AddSoundEffects(r);
  return s;
}

// Loads scene "Routine" holding one controller of `type` and runs its first frame.
Routine Load(World& w, const std::string& type) {
  Routine s;
  // The builder has run by the time w.Load returns, which is what fills `s` before it is handed
  // back.
  w.scenes->Scene("Routine", [&](engine::Runtime& r) { s = AddRoutine(r, type); });
  w.Load("Routine");
  w.Frame();
  return s;
}

bool Muted(World& w, const Routine& s) { return FieldOf<bool>(*w.rt, *s.audio, "muted"); }

struct ClipCase {
  const char* type;
  const char* id;
  const char* clip;  // the clip field assigned and started; nullptr: nothing
};

TEST(RoutineAudio, EachControllerPlaysTheClipOfItsOwnExercises) {
  // Ids are compared exactly: "Abs" is not "abs", and the plurals "brazos" and "fondos" start
  // nothing. AudioCtrlPressPecho is the exception and plays "audioScene" for each id tried, the
  // empty one included.
  const ClipCase cases[] = {
      {"AudioCtrl", "abs", "audioAbs"},
      {"AudioCtrl", "bicicleta", "audioBicicleta"},
      {"AudioCtrl", "plancha", "audioPlancha"},
      {"AudioCtrl", "lagartija", nullptr},
      {"AudioCtrl", "caminadora", nullptr},
      {"AudioCtrl", "Abs", nullptr},
      {"AudioCtrl", "", nullptr},
      {"AudioCtrlBrazo", "lagartija", "audioLagartija"},
      {"AudioCtrlBrazo", "brazo", "audioBbrazo"},
      {"AudioCtrlBrazo", "fondo", "audioFondo"},
      {"AudioCtrlBrazo", "brazos", nullptr},
      {"AudioCtrlBrazo", "fondos", nullptr},
      {"AudioCtrlCalenta", "flexionT", "audioFlexionT"},
      {"AudioCtrlCalenta", "flexionP", "audioFlexionP"},
      {"AudioCtrlCalenta", "caminar", "audioCaminar"},
      {"AudioCtrlCalenta", "salto", nullptr},
      {"AudioCtrlGluteos", "sentadilla", "audioSentadilla"},
      {"AudioCtrlGluteos", "elevaPie", "audioElevaPie"},
      {"AudioCtrlGluteos", "patada", "audioPatada"},
      {"AudioCtrlGluteos", "pierna", nullptr},
      {"AudioCtrlHit", "salto", "audioSalto"},
      {"AudioCtrlHit", "burpee", "audioBurpee"},
      {"AudioCtrlHit", "trotar", "audioTrotar"},
      {"AudioCtrlHit", "saltocruz", "audioSaltocruz"},
      {"AudioCtrlHit", "crossJumps", nullptr},
      {"AudioCtrlHit", "pressPecho", nullptr},
      {"AudioCtrlPressPecho", "pressPecho", "audioScene"},
      {"AudioCtrlPressPecho", "remadora", "audioScene"},
      {"AudioCtrlPressPecho", "abs", "audioScene"},
      {"AudioCtrlPressPecho", "", "audioScene"},
  };
  for (const ClipCase& c : cases) {
    // A new World for each case keeps the stored id, the pause and the log of one case out of the
    // next.
    World w;
    // The id must be stored before Load, because the clip has already been chosen when Load
    // returns.
    w.Prefs().SetString("Ejercicio", c.id);
    Routine s = Load(w, c.type);
    const std::string what = std::string(c.type) + " with \"" + c.id + "\"";
    // Each clip is named after its field, so the name on the player tells which field was copied:
    // "brazo" must give "audioBbrazo.wav". An empty name means that no clip was assigned.
    EXPECT_EQ(s.player->clip.Name(), c.clip ? std::string(c.clip) + ".wav" : "") << what;
    EXPECT_EQ(s.player->isPlaying, c.clip != nullptr) << what;
    // An id that the controller does not know is ignored without a log line.
    EXPECT_TRUE(w.Lines().empty()) << what;
  }
}

TEST(RoutineAudio, TheClipFieldsAreRegisteredInDeclarationOrder) {
  World w;
  auto clips = [&](const char* type) {
    std::vector<std::string> names;
    for (const auto& f : w.registry.Find(type)->fields) names.push_back(f.name);
    return names;
  };
  // ElementsAre compares number and position, so adding, removing, renaming or moving a field
  // fails here. The first four fields are the same for the types listed, and "clip" and "insance"
  // close each list.
  EXPECT_THAT(clips("AudioCtrl"),
              ElementsAre("enabled", "soundOnIcon", "soundOffIcon", "muted", "audioAbs",
                          "audioPlancha", "audioBicicleta", "clip", "insance"));
  EXPECT_THAT(clips("AudioCtrlHit"),
              ElementsAre("enabled", "soundOnIcon", "soundOffIcon", "muted", "audioSalto",
                          "audioBurpee", "audioTrotar", "audioSaltocruz", "clip", "insance"));
  EXPECT_THAT(clips("AudioCtrlGluteos"),
              ElementsAre("enabled", "soundOnIcon", "soundOffIcon", "muted", "audioSentadilla",
                          "audioPatada", "audioElevaPie", "clip", "insance"));
  EXPECT_THAT(clips("AudioCtrlPressPecho"), ElementsAre("enabled", "soundOnIcon", "soundOffIcon",
                                                        "muted", "audioScene", "clip", "insance"));
}

TEST(RoutineAudio, ARoutineSceneOpensMutedWithTheClipStartedButNotHeard) {
  World w;
  w.Prefs().SetString("Ejercicio", "abs");
  Routine s = Load(w, "AudioCtrl");
  EXPECT_TRUE(Muted(w, s));
  // The pause is global and leaves the player's own state alone, which is why isPlaying can still
  // be true below.
  EXPECT_TRUE(w.Paused());
  EXPECT_FALSE(s.on->ActiveSelf());
  EXPECT_TRUE(s.off->ActiveSelf());
  EXPECT_TRUE(s.player->isPlaying);
}

TEST(RoutineAudio, TheSoundButtonTogglesTheMuteTheIconsAndTheGlobalPause) {
  World w;
  // No exercise is stored here, so the button is shown to work without depending on a matching
  // clip.
  Routine s = Load(w, "AudioCtrlBrazo");
  w.Click(*s.audio, "OnButtonPress");
  EXPECT_FALSE(Muted(w, s));
  EXPECT_FALSE(w.Paused());
  EXPECT_TRUE(s.on->ActiveSelf());
  EXPECT_FALSE(s.off->ActiveSelf());
  w.Click(*s.audio, "OnButtonPress");
  EXPECT_TRUE(Muted(w, s));
  EXPECT_TRUE(w.Paused());
  EXPECT_FALSE(s.on->ActiveSelf());
  EXPECT_TRUE(s.off->ActiveSelf());
}

TEST(RoutineAudio, TheEndOfTimeSoundLiftsThePauseWhileTheControllerStaysMuted) {
  World w;
  w.Prefs().SetString("Ejercicio", "abs");
  app::CtrTiempo* timer = nullptr;
  Routine s;
  w.scenes->Scene("Routine", [&](engine::Runtime& r) {
    World::AddController(r);
    s = AddRoutine(r, "AudioCtrl");
    // The timer's own sound-effect player comes second and removes itself.
    timer = World::AddTimer(r, [](app::CtrTiempo& t) {
              t.tiempoInical = 1;
              t.rutina = "abs";
            }).timer;
  });
  w.Load("Routine");
  w.Frame();
  ASSERT_TRUE(w.Paused());
  w.Click(*timer, "Reiniciar");
  // Three frames of 0.5 s make 1.5 s, enough to pass the total of 1 s.
  w.Frames(3, 0.5f);
  // A count of exactly one on this player shows that the end sound went through the scene's first
  // sound-effect player and was not repeated in later frames.
  EXPECT_EQ(s.effects->oneShots, 1);
  EXPECT_EQ(s.effects->lastOneShot.Name(), "fin.wav");
  // The effect lifts the global pause but does not tell the controller, so from here the two
  // states differ. The next press must therefore follow "muted": toggling the pause instead would
  // silence the scene again.
  EXPECT_FALSE(w.Paused());
  EXPECT_TRUE(Muted(w, s));
  EXPECT_TRUE(s.off->ActiveSelf());  // the icon still says muted
  EXPECT_FALSE(s.on->ActiveSelf());

  w.Click(*s.audio, "OnButtonPress");  // unmutes: the pause stays clear
  EXPECT_FALSE(Muted(w, s));
  EXPECT_FALSE(w.Paused());
  EXPECT_TRUE(s.on->ActiveSelf());
  w.Click(*s.audio, "OnButtonPress");  // and the next press mutes again
  EXPECT_TRUE(Muted(w, s));
  EXPECT_TRUE(w.Paused());
}

TEST(RoutineAudio, ReiniciarMusicRestartsTheClipSilentlyWhileMuted) {
  World w;
  w.Prefs().SetString("Ejercicio", "salto");
  Routine s = Load(w, "AudioCtrlHit");
  w.Frames(30, 0.1f);
  // Playing time goes on under the pause: 30 frames of 0.1 s give about 3 s, and the bound of 2.9
  // leaves room for float rounding.
  EXPECT_GT(s.player->PlayingFor(), 2.9f);
  w.Click(*s.audio, "ReiniciarMusic");
  EXPECT_TRUE(s.player->isPlaying);
  EXPECT_EQ(s.player->PlayingFor(), 0);
  // Restarting must not touch the mute, otherwise the clip would suddenly be heard while the icon
  // says muted.
  EXPECT_TRUE(w.Paused());
  EXPECT_TRUE(Muted(w, s));
}

TEST(RoutineAudio, LeavingAMutedSceneKeepsThePauseUntilSomethingSetsItAgain) {
  World w;
  Load(w, "AudioCtrlGluteos");
  w.Load("AbsRutina");
  w.Frame();
  // The pause belongs to the runtime and not to the controller, so it outlives the scene that set
  // it.
  EXPECT_TRUE(w.Paused());
}

TEST(RoutineAudio, OnlyAudioCtrlClaimsInsance) {
  for (const char* type : {"AudioCtrl", "AudioCtrlBrazo", "AudioCtrlCalenta", "AudioCtrlGluteos",
                           "AudioCtrlHit", "AudioCtrlPressPecho"}) {
    World w;
    Routine s = Load(w, type);
    // The field is read as a reference to app::AudioCtrl for all six types, including those that
    // leave it unset.
    auto& insance = FieldOf<engine::Ref<app::AudioCtrl>>(*w.rt, *s.audio, "insance");
    if (std::string(type) == "AudioCtrl") {
      EXPECT_EQ(insance.TryGet(), s.audio) << type;
    } else {
      EXPECT_FALSE(insance.IsSet()) << type;
    }
  }
}

TEST(RoutineAudio, AFirstAudioCtrlKeepsInsanceWhileItLives) {
  World w;
  Routine first = Load(w, "AudioCtrl");
  // The second controller gets the same icons and player as the first, so its first frame has all
  // it needs and the claim on "insance" is the only thing in question.
  auto& second = first.audio->GetObject().AddComponent<app::AudioCtrl>();
  second.soundOnIcon = first.on;
  second.soundOffIcon = first.off;
  second.clip = first.player;
  w.Frame();
  EXPECT_EQ(w.rt->Shared<app::InsanceShared<app::AudioCtrl>>().insance.TryGet(), first.audio);
  w.Load("AbsRutina");  // the old controllers are gone: the next one claims it
  Routine next = Load(w, "AudioCtrl");
  EXPECT_EQ(w.rt->Shared<app::InsanceShared<app::AudioCtrl>>().insance.TryGet(), next.audio);
}

// --- Sound effects ---------------------------------------------------------------------------

TEST(SoundEffects, ASecondPlayerInTheSceneRemovesItsOwnObjectAndEffectsGoThroughTheFirst) {
  World w;
  engine::AudioSource* first = nullptr;
  w.scenes->Scene("Effects", [&](engine::Runtime& r) {
    first = &World::AddSoundEffects(r);
    // Created after "Sonido", so this is the player that finds the place taken.
    auto& other = r.CreateObject("Otro");
    other.AddComponent<engine::AudioSource>();
    other.AddComponent<app::ControladorSonido>();
  });
  w.Load("Effects");
  // Checked straight after Load: the second object is gone without a frame having to run.
  EXPECT_EQ(w.rt->CountPath("Otro"), 0);
  EXPECT_EQ(w.rt->CountPath("Sonido"), 1);
  w.Press([&] { app::ControladorSonido::Current(*w.rt).EjecutarSonido(Clip("ding.wav")); });
  EXPECT_EQ(first->lastOneShot.Name(), "ding.wav");
  EXPECT_EQ(first->oneShots, 1);
}

TEST(SoundEffects, TheNextScenesPlayerTakesOverOnceTheOldOneIsGone) {
  World w;
  w.scenes->Scene("A", [&](engine::Runtime& r) { World::AddSoundEffects(r); });
  engine::AudioSource* second = nullptr;
  w.scenes->Scene("B", [&](engine::Runtime& r) { second = &World::AddSoundEffects(r); });
  w.Load("A");
  w.Load("B");
  // A count of one means both that A's player went with its scene and that B's did not take itself
  // for a second player and remove itself.
  ASSERT_EQ(w.rt->CountPath("Sonido"), 1);
  w.Press([&] { app::ControladorSonido::Current(*w.rt).EjecutarSonido(Clip("ding.wav")); });
  EXPECT_EQ(second->oneShots, 1);
}

TEST(SoundEffects, PlayingAnEffectClearsThePauseEvenWithoutAClip) {
  World w;
  engine::AudioSource* player = nullptr;
  w.scenes->Scene("Effects", [&](engine::Runtime& r) { player = &World::AddSoundEffects(r); });
  w.Load("Effects");
  // Sets the pause directly, so that no controller is involved and only the effect can clear it.
  engine::SetAudioPaused(*w.rt, true);
  // An empty clip still clears the pause, but it counts as no one-shot and logs nothing.
  w.Press([&] { app::ControladorSonido::Current(*w.rt).EjecutarSonido({}); });
  EXPECT_FALSE(w.Paused());
  EXPECT_EQ(player->oneShots, 0);
  EXPECT_TRUE(w.Lines().empty());
}

}  // namespace
