#pragma once

#include <vector>

#include "app/workout/workout_timer.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// Where a rectangle goes while a workout runs.
struct Colocacion {
  engine::Ref<engine::UiRect> rect;
  float x = 0, y = 0, width = 0, height = 0;
  static void Reflect(engine::RecordBuilder<Colocacion>& r);
};

// The screen's layout while its workout timer runs: the objects of `ceden` (the exercise list,
// the levels, the AR buttons) are hidden and give their room to the rectangles of `enCurso` (the
// coach's stage); when the timer stops (paused, finished, not started) each hidden object gets
// back the visibility it had and each rectangle its place.
class DisposicionEntrenamiento : public engine::Component {
 public:
  engine::Ref<CtrTiempo> temporizador;
  std::vector<engine::Ref<engine::Object>> ceden;
  std::vector<Colocacion> enCurso;

  // Whether the workout layout is on.
  bool EnCurso() const { return running_; }
  static void Reflect(engine::TypeInfo<DisposicionEntrenamiento>& t);

 protected:
  void OnFrame() override;

 private:
  struct Rect {
    float x, y, width, height;
  };
  void Apply(bool running);

  bool running_ = false;
  std::vector<bool> shown_;  // the visibility of each of `ceden` when the workout began
  std::vector<Rect> ready_;  // the place of each of `enCurso` when the workout began
};

}  // namespace app
