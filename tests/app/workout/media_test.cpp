/*
 * Checks the workout screens' exercise titles, picture sequences, timed removal of objects and
 * video start, and the names under which workout components are registered. Most tests write a
 * small scene in code, load it, step frames of a chosen length and then look at the label, sprite,
 * object count or log. Hooks that run on creation have already run when Load returns, while the
 * others need a Frame, so the number and length of frames is part of what each test states.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/state/catalogue.hpp"
#include "app/workout/exercise_title.hpp"
#include "app/workout/media_components.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using testing::ElementsAre;
using workout_test::Picture;
using workout_test::World;

// --- Titles ----------------------------------------------------------------------------------

struct TitleCase {
  std::string id;
  std::optional<std::string> title;  // none: the label keeps its text
};

// Each case gets a World of its own, so neither the stored id nor the log carries over. The titles
// are compared character for character, including odd spellings and the trailing space after
// "Flexiones".
TEST(ExerciseTitle, TheStoredExerciseNamesItsTitleExactly) {
  std::vector<TitleCase> cases = {
      {"abs", "1. Abdominales comunes"},
      {"bicicleta", "2. Abdominales de bicileta o cruzadas"},
      {"plancha", "3. Plancha"},
      {"lagartija", "1. Lagartijas / Flexiones "},
      {"brazos", "2. Brazos lateralesa"},
      {"fondo", "3. Fondos"},
      {"sentadilla", "1. Sentadillas"},
      {"elevaPie", "2. Elevaciones de pierna"},
      {"patada", "3. Patadas laterales"},
      {"salto", "1. Jumping Jacks"},
      {"saltocruz", "2. Cross Jumps"},
      {"trotar", "3. Correr / trotar"},
      {"burpee", "4. Burpuees"},
      {"flexionT", "1. Estiramiento de brazos y flexión del tronco"},
      {"flexionP", "2. Flexión y estiramiento de piernas"},
      {"caminar", "3. Caminar"},
  };
  // Ids that other consumers know but the title does not.
  for (const char* unknown : {"brazo", "fondos", "crossJumps", "caminadora", "", "Abs"}) {
    // Several of these are near misses, such as "brazo" for "brazos" and "Abs" for "abs", so a
    // lookup that ignored case or matched a prefix would fail here.
    cases.push_back({unknown, std::nullopt});
  }
  for (const TitleCase& c : cases) {
    World w;
    // Stored before the scene loads, because the component takes the exercise from the store.
    w.Prefs().SetString("Ejercicio", c.id);
    engine::Text* label = nullptr;
    w.scenes->Scene("Exercise", [&](engine::Runtime& r) {
      label = &r.CreateObject("Titulo").AddComponent<engine::Text>();
      label->SetText("Titulo de la escena");
      r.CreateObject("Nombre").AddComponent<app::NameEjer>().user_name2 = label;
    });
    w.Load("Exercise");
    w.Frame();
    EXPECT_EQ(label->text, c.title.value_or("Titulo de la escena")) << c.id;
    // The id is logged once whether or not it has a title; the empty id gives an empty line.
    EXPECT_THAT(w.Lines(), ElementsAre(c.id));
  }
}

TEST(ExerciseTitle, DefinirTituloTakesAnyIdAndWithoutALabelEndsWithAnErrorOnAMatch) {
  World w;
  app::NameEjer* name = nullptr;
  w.scenes->Scene("Exercise", [&](engine::Runtime& r) {
    name = &r.CreateObject("Nombre").AddComponent<app::NameEjer>();
  });
  w.Load("Exercise");
  w.Frame();
  // The first frame logs the stored id too; clearing leaves only the lines of the two clicks.
  w.ClearLog();
  w.Click(*name, "DefinirTitulo", std::string("nada"));
  w.Click(*name, "DefinirTitulo", std::string("salto"));
  // "nada" matches no title, so the missing label is never needed and only the id is logged.
  // "salto" logs its id first and then fails on reaching for the label.
  EXPECT_THAT(w.Lines(), ElementsAre("nada", "salto",
                                     "error: NameEjer::DefinirTitulo() on \"Nombre\": "
                                     "NameEjer.user_name2 on \"Nombre\" is empty; skipped the rest "
                                     "of it"));
}

// --- Gif -------------------------------------------------------------------------------------

struct GifStage {
  app::Gif* gif = nullptr;
  engine::Image* image = nullptr;
};

// Loads a Gif with pictures p0.svg, p1.svg and so on, but runs no frame, so the caller's first
// Frame starts from time zero. The image begins with antes.svg, which is not in the sequence, so a
// test can tell an untouched image from one showing p0.svg.
GifStage LoadGif(World& w, int pictures, int fps) {
  GifStage s;
  w.scenes->Scene("Gif", [&](engine::Runtime& r) {
    auto& o = r.CreateObject("Gif");
    s.image = &o.AddComponent<engine::Image>();
    s.image->SetSprite(Picture("antes.svg"));
    s.gif = &o.AddComponent<app::Gif>();
    s.gif->animateImageObj = s.image;
    s.gif->fps = fps;
    for (int i = 0; i < pictures; ++i)
      s.gif->animatedImages.push_back(Picture("p" + std::to_string(i) + ".svg"));
  });
  w.Load("Gif");
  return s;
}

TEST(Gif, PicturesFollowTheAppsRunningTimeAndWrap) {
  World w;
  GifStage s = LoadGif(w, 4, 10);
  // Frames of 1/20 s: time 0.05, 0.10, ... The picture of time t is floor(10 t) mod 4.
  const char* expected[] = {"p0.svg", "p1.svg", "p1.svg", "p2.svg", "p2.svg",
                            "p3.svg", "p3.svg", "p0.svg", "p0.svg", "p1.svg"};
  // For example, at 0.35 s floor(3.5) is 3, and at 0.45 s floor(4.5) is 4, which wraps to 0.
  for (const char* picture : expected) {
    w.Frame(0.05f);
    EXPECT_EQ(s.image->sprite.Name(), picture) << w.rt->GetTime().time;
  }
}

// The picture depends on the runtime's clock and not on the component's age. After seven frames of
// 0.1 s both show floor(0.7 * 4) = 2; counted from its own start, the late one would be at
// floor(0.2 * 4) = 0.
TEST(Gif, TwoGifsWithTheSameRateShowTheSamePictureWhenEverTheyStarted) {
  World w;
  GifStage s = LoadGif(w, 3, 4);
  w.Frames(5, 0.1f);
  auto& late = w.rt->CreateObject("Tarde");
  auto& image = late.AddComponent<engine::Image>();
  auto& gif = late.AddComponent<app::Gif>();
  gif.animatedImages = s.gif->animatedImages;
  gif.animateImageObj = &image;
  gif.fps = 4;
  w.Frames(2, 0.1f);
  EXPECT_EQ(image.sprite.Name(), s.image->sprite.Name());
}

// Any time multiplied by zero is zero, so the index never leaves 0.
TEST(Gif, ARateOfZeroAlwaysShowsTheFirstPicture) {
  World w;
  GifStage s = LoadGif(w, 4, 0);
  for (int i = 0; i < 5; ++i) {
    w.Frame(0.37f);
    EXPECT_EQ(s.image->sprite.Name(), "p0.svg");
  }
}

TEST(Gif, ANegativeRateRunsBackwardsInsideTheSequence) {
  // In C++ the remainder of a negative number is negative or zero, so it must be shifted back into
  // the range: -7 at 123.4 s gives -863, remainder -3, index 1. The smallest int covers products
  // far below what an int can hold.
  for (int fps : {-1, -7, -10, -1000000, std::numeric_limits<int>::min()}) {
    for (float t : {0.05f, 0.15f, 0.35f, 1.0f, 123.4f, 1e6f}) {
      const int index = app::Gif::IndexAt(t, fps, 4);
      EXPECT_GE(index, 0) << fps << " at " << t;
      EXPECT_LT(index, 4) << fps << " at " << t;
    }
  }
  EXPECT_EQ(app::Gif::IndexAt(0.15f, -10, 4), 3);  // -1 counts back from the end
  // The product -2.5 is cut towards zero to -2, and 4 - 2 is 2. Rounding down would give -3 and
  // index 1.
  EXPECT_EQ(app::Gif::IndexAt(0.25f, -10, 4), 2);
  World w;
  GifStage s = LoadGif(w, 4, -10);
  // Three frames reach 0.15 s, the time of the first direct check above, so the component must
  // agree with IndexAt.
  w.Frames(3, 0.05f);
  EXPECT_EQ(s.image->sprite.Name(), "p3.svg");
}

TEST(Gif, HugeProductsStayInsideTheSequence) {
  // The product is far above the int range and is held at the largest int, 2147483647, whose
  // remainder by 5 is 2. Converting such a float to int directly would be undefined behaviour.
  EXPECT_EQ(app::Gif::IndexAt(1e9f, std::numeric_limits<int>::max(), 5),
            std::numeric_limits<int>::max() % 5);
  EXPECT_EQ(app::Gif::IndexAt(0.5f, 10, 1), 0);
  // 2^31 - 128, the largest float below 2^31, fits an int and is not cut to the maximum.
  EXPECT_EQ(app::Gif::IndexAt(2147483520.0f, 1, 4), 0);
}

// The two missing pieces are tried in turn: first an empty sequence, where a remainder by zero
// pictures must not be taken, then a sequence without an image to show it. Neither writes to the
// log.
TEST(Gif, NoPicturesOrNoImageLeaveThePictureAsItIs) {
  World w;
  GifStage empty = LoadGif(w, 0, 10);
  w.Frames(3, 0.1f);
  EXPECT_EQ(empty.image->sprite.Name(), "antes.svg");
  // With a picture present, the image reference is the only thing missing in the second half.
  empty.gif->animatedImages.push_back(Picture("p0.svg"));
  empty.gif->animateImageObj.Reset();
  w.Frames(3, 0.1f);
  EXPECT_EQ(empty.image->sprite.Name(), "antes.svg");
  EXPECT_TRUE(w.Lines().empty());
}

// --- Lifetime, video, empty components -------------------------------------------------------

TEST(TiempoDeVida, ZeroRemovesTheObjectAtTheEndOfItsFirstFrame) {
  World w;
  w.scenes->Scene("Life", [&](engine::Runtime& r) {
    r.CreateObject("Efimero").AddComponent<app::TiempoDeVida>();
  });
  w.Load("Life");
  // Loading alone does not remove the object; it is still there until a frame has run.
  EXPECT_EQ(w.rt->CountPath("Efimero"), 1);
  w.Frame();
  EXPECT_EQ(w.rt->CountPath("Efimero"), 0);
}

TEST(TiempoDeVida, TheLifetimeCountsFromTheComponentsFirstFrame) {
  World w;
  w.scenes->Scene("Life", [](engine::Runtime&) {});
  w.Load("Life");
  w.Frames(10, 0.5f);  // five seconds of scene before the component exists
  auto& o = w.rt->CreateObject("Efimero");
  o.AddComponent<app::TiempoDeVida>().TiempoVida = 2;
  w.Frame(0.5f);  // its first frame
  // The first frame falls at 5.5 s, so these three end at 7.0 s, only 1.5 s into the lifetime of
  // 2. The next frame, at 7.5 s, completes it. Counted from the scene's start, the object would
  // already be gone.
  w.Frames(3, 0.5f);
  EXPECT_EQ(w.rt->CountPath("Efimero"), 1);
  w.Frame(0.5f);
  EXPECT_EQ(w.rt->CountPath("Efimero"), 0);
}

TEST(Video, StartsItsOwnPlayerWhenCreatedWhateverTheFieldHeld) {
  World w;
  engine::VideoPlayer* player = nullptr;
  app::Video* video = nullptr;
  w.scenes->Scene("Tips", [&](engine::Runtime& r) {
    auto& o = r.CreateObject("Video");
    player = &o.AddComponent<engine::VideoPlayer>();
    player->SetClip(
        workout_test::Asset<engine::VideoClip>(engine::AssetKind::VideoClip, "tips.webm"));
    video = &o.AddComponent<app::Video>();
  });
  w.Load("Tips");
  // No frame has run, so playback began during the load.
  EXPECT_TRUE(player->isPlaying);
  // The scene never set this field; the component filled it with the player on its own object.
  EXPECT_EQ(video->video.TryGet(), player);
}

TEST(Video, WithoutAPlayerNothingPlaysAndTheLogSaysSo) {
  World w;
  w.scenes->Scene("Tips",
                  [&](engine::Runtime& r) { r.CreateObject("Video").AddComponent<app::Video>(); });
  w.Load("Tips");
  EXPECT_THAT(w.Lines(), ElementsAre("error: Video::OnCreate() on \"Video\": Video.video on "
                                     "\"Video\" is empty; skipped the rest of it"));
}

TEST(WorkoutRegistry, EveryWorkoutComponentIsRegisteredUnderItsName) {
  World w;
  for (const char* name :
       {"CtrTiempo", "CtrTiempoDos", "CtrlSelctTiempo", "CtrlVideoTut", "Ejercicios",
        "LogicaPersonaje", "AudioCtrl", "AudioCtrlBrazo", "AudioCtrlCalenta", "AudioCtrlGluteos",
        "AudioCtrlHit", "AudioCtrlPressPecho", "ControladorSonido", "AudioFX", "NameEjer", "Gif",
        "TiempoDeVida", "Video", "Prueba"}) {
    EXPECT_NE(w.registry.Find(name), nullptr) << name;
  }
  std::vector<std::string> fields;
  // ElementsAre compares the order as well as the names, so renaming, adding or moving a
  // registered field of CtrTiempo fails here.
  for (const auto& f : w.registry.Find("CtrTiempo")->fields) fields.push_back(f.name);
  EXPECT_THAT(fields,
              ElementsAre("enabled", "panPausaCron", "panPlayCron", "selectTime", "cronometro",
                          "tiempoInical", "escalaDeTiempo", "myText", "tiempoDelFrameConTimeScale",
                          "tiempoAMostrarEnSegundos", "escalaDeTiempoAlPausar",
                          "esclalaDeTiempoInicial", "estaPausado", "imagen", "rutina",
                          "tiempoRutina", "reiniicarBtn", "pausaBtn", "continuarBtn", "inicia",
                          "reinicia", "sonidoEjercicioCompletado", "tiempoTerminado"));
}

}  // namespace
