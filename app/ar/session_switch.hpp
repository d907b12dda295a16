#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/xr/xr.hpp"

namespace app {

// Lets a scene control switch its AR session off.
class Desactivar_ARsession : public engine::Component {  // NOLINT: the name content uses
 public:
  engine::Ref<engine::ARSession> arSession;

  // Clears the session's enabled flag; nothing when no live session is set.
  void DisableARSession();
  static void Reflect(engine::TypeInfo<Desactivar_ARsession>& t);
};

}  // namespace app
