// A routine screen asks for no frames while its workout stands still, so a host can sleep
// there; each step of the workout gives it frames again while the clock runs.

#include <gtest/gtest.h>

#include <memory>

#include "app/workout/workout_flow.hpp"
#include "app/workout/workout_timer.hpp"
#include "engine/core/prefs.hpp"
#include "hosts/common/app_instance.hpp"
#include "hosts/common/driver.hpp"
#include "tests/support/app_world.hpp"

namespace {

struct Routine {
  host::AppInstance app{app_test::MemorySetup(ENTRENA_FIXTURES "/../../content")};
  host::Driver driver{app.GetRuntime()};
  app::FlujoEntrenamiento* flow = nullptr;
  app::CtrTiempo* timer = nullptr;

  Routine() {
    EXPECT_EQ(app.Start(), "");
    app.GetRuntime().GetPrefs().SetString("Ejercicio", "abs");
    app.GetRuntime().GetPrefs().SetString("TiempoDeEjecucion", "5");
    app.GetRuntime().LoadScene("AbsRutina");
    Frames();
    engine::Object* panel = app.GetRuntime().FindPath("Canvas/PanAbs/Temporizador");
    if (panel == nullptr) return;
    flow = panel->GetComponent<app::FlujoEntrenamiento>();
    timer = panel->GetComponent<app::CtrTiempo>();
  }
  // A few frames, so that whatever goes to sleep has done so.
  void Frames() {
    for (int i = 0; i < 4; ++i) driver.Frame(1 / 60.0);
  }
  // Frames of a second each until the screen is idle, for at most ten minutes of them.
  bool UntilIdle() {
    for (int i = 0; i < 600 && !driver.Idle(); ++i) driver.Frame(1);
    return driver.Idle();
  }
};

TEST(RoutineIdle, TheScreenSleepsWhileTheWorkoutStandsStillAndWakesForEachStep) {
  Routine r;
  ASSERT_NE(r.flow, nullptr);
  ASSERT_NE(r.timer, nullptr);
  // The exercise's instruction plays as the screen opens; once it is over, all is still.
  EXPECT_TRUE(r.UntilIdle()) << "not started";

  r.flow->Empezar();
  r.Frames();
  EXPECT_FALSE(r.driver.Idle()) << "running";
  EXPECT_LT(r.timer->tiempoAMostrarEnSegundos, 300);

  r.flow->Pausar();
  r.Frames();
  EXPECT_TRUE(r.driver.Idle()) << "paused";
  EXPECT_EQ(r.timer->tiempoAMostrarEnSegundos, 300 - 4 / 60.0f);
  const float paused = r.timer->tiempoAMostrarEnSegundos;

  r.flow->Continuar();
  EXPECT_FALSE(r.driver.Idle()) << "continued";
  r.Frames();
  EXPECT_LT(r.timer->tiempoAMostrarEnSegundos, paused);
}

}  // namespace
