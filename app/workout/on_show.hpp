#pragma once

#include "engine/core/event_list.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace app {

// Runs the handlers bound in content on the frame after its object comes on show, so whatever
// the press that showed it wrote to the store (the exercise now on screen) is there to be read.
// An object shown and hidden again within one press runs nothing.
class AlMostrar : public engine::Component {
 public:
  engine::EventList acciones;

  static void Reflect(engine::TypeInfo<AlMostrar>& t);

 protected:
  void OnEnable() override {
    pending_ = true;
    WakeFrames();
  }
  void OnDisable() override { pending_ = false; }
  void OnFrame() override;

 private:
  bool pending_ = false;
};

}  // namespace app
