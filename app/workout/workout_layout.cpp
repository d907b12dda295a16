/*
 * Switches a screen between two arrangements as its workout timer starts and stops. OnFrame works
 * out whether the timer runs and calls Apply only when the answer differs from running_. Apply
 * saves each visibility and place in shown_ and ready_ before changing it, and the opposite switch
 * reads them back by index.
 */
#include "app/workout/workout_layout.hpp"

namespace app {

void Colocacion::Reflect(engine::RecordBuilder<Colocacion>& r) {
  r.Field("rect", &Colocacion::rect)
      .Field("x", &Colocacion::x)
      .Field("y", &Colocacion::y)
      .Field("width", &Colocacion::width)
      .Field("height", &Colocacion::height);
}

void DisposicionEntrenamiento::OnFrame() {
  const CtrTiempo* timer = temporizador.TryGet();
  // Running as the screen says it: not paused, not frozen at a scale of 0, not finished.
  const bool running = timer != nullptr && !timer->estaPausado && timer->escalaDeTiempo != 0 &&
                       timer->tiempoAMostrarEnSegundos >= 0;
  if (running != running_) Apply(running);
  // A stopped timer changes only through its own steps, and each of them wakes this again.
  if (timer != nullptr && timer->estaPausado) {
    // A request is spent by one change, so it is made anew before each sleep; without it a later
    // start would go unseen.
    temporizador->AvisarAlCambiar(*this);
    SleepFrames();
  }
}

void DisposicionEntrenamiento::Apply(bool running) {
  running_ = running;
  if (running) {
    shown_.clear();
    for (const auto& ref : ceden) {
      engine::Object* o = ref.TryGet();
      // An empty reference still takes a slot, so that shown_[i] keeps belonging to ceden[i].
      shown_.push_back(o != nullptr && o->ActiveSelf());
      if (o) o->SetActive(false);
    }
    ready_.clear();
    for (const Colocacion& c : enCurso) {
      engine::UiRect* r = c.rect.TryGet();
      ready_.push_back(r ? Rect{r->x, r->y, r->width, r->height} : Rect{0, 0, 0, 0});
      if (r) r->SetRect(c.x, c.y, c.width, c.height);
    }
    return;
  }
  // The second bound stops at what was saved, should the list have grown since.
  for (std::size_t i = 0; i < ceden.size() && i < shown_.size(); ++i) {
    if (engine::Object* o = ceden[i].TryGet()) o->SetActive(shown_[i]);
  }
  for (std::size_t i = 0; i < enCurso.size() && i < ready_.size(); ++i) {
    if (engine::UiRect* r = enCurso[i].rect.TryGet()) {
      r->SetRect(ready_[i].x, ready_[i].y, ready_[i].width, ready_[i].height);
    }
  }
}

void DisposicionEntrenamiento::Reflect(engine::TypeInfo<DisposicionEntrenamiento>& t) {
  t.Field("temporizador", &DisposicionEntrenamiento::temporizador)
      .Field("ceden", &DisposicionEntrenamiento::ceden)
      .Field("enCurso", &DisposicionEntrenamiento::enCurso);
}

}  // namespace app
