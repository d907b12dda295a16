#include <gtest/gtest.h>

#include "app/workout/workout_layout.hpp"
#include "tests/app/workout/world.hpp"

namespace {

using workout_test::TimerParts;
using workout_test::World;

// A workout screen's layout: an exercise list of two buttons (one shown, one hidden, as a
// category screen leaves a locked and an unlocked version) and the coach's stage.
struct LayoutScreen {
  TimerParts timer;
  engine::Object* shown = nullptr;
  engine::Object* hidden = nullptr;
  engine::UiRect* stage = nullptr;
};

LayoutScreen Open(World& w) {
  LayoutScreen s;
  w.scenes->Scene("Workout", [&](engine::Runtime& r) {
    World::AddController(r);
    s.timer = World::AddTimer(r, [](app::CtrTiempo& t) { t.tiempoInical = 300; });
    s.shown = &r.CreateObject("Select");
    s.hidden = &r.CreateObject("SelectLock");
    s.hidden->SetActive(false);
    s.stage = &r.CreateObject("Stage").AddComponent<engine::UiRect>();
    s.stage->SetY(900);
    s.stage->SetHeight(300);
    auto& layout = r.CreateObject("Layout").AddComponent<app::DisposicionEntrenamiento>();
    layout.temporizador = s.timer.timer;
    layout.ceden = {engine::Ref<engine::Object>(s.shown), engine::Ref<engine::Object>(s.hidden)};
    app::Colocacion running;
    running.rect = s.stage;
    running.x = 40;
    running.y = 460;
    running.width = 1000;
    running.height = 780;
    layout.enCurso = {running};
  });
  w.Load("Workout");
  w.Frame(0);
  return s;
}

TEST(WorkoutLayout, TheListGivesItsRoomToTheStageWhileTheTimerRunsAndGetsItBackWhenItStops) {
  World w;
  LayoutScreen s = Open(w);
  EXPECT_TRUE(s.shown->ActiveSelf());
  EXPECT_EQ(s.stage->y, 900);

  w.Press([&] { s.timer.timer->Reiniciar(); });
  w.Frame();
  EXPECT_FALSE(s.shown->ActiveSelf());
  EXPECT_FALSE(s.hidden->ActiveSelf());
  EXPECT_EQ(s.stage->y, 460);
  EXPECT_EQ(s.stage->height, 780);

  // Paused: each button as it was, the stage where it was.
  w.Press([&] { s.timer.timer->Pausar(); });
  w.Frame();
  EXPECT_TRUE(s.shown->ActiveSelf());
  EXPECT_FALSE(s.hidden->ActiveSelf());
  EXPECT_EQ(s.stage->y, 900);
  EXPECT_EQ(s.stage->height, 300);

  // Running again, then to the end of its time: finished, the list is back.
  w.Press([&] { s.timer.timer->Continuar(); });
  w.Frame();
  EXPECT_FALSE(s.shown->ActiveSelf());
  w.Frames(2, 200);
  EXPECT_TRUE(s.timer.timer->estaPausado);
  EXPECT_TRUE(s.shown->ActiveSelf());
  EXPECT_FALSE(s.hidden->ActiveSelf());
  EXPECT_EQ(s.stage->y, 900);
}

}  // namespace
