/*
 * Gives content a bindable method that turns off the AR session held in arSession; nothing here
 * turns it on again.
 */
#include "app/ar/session_switch.hpp"

namespace app {

void Desactivar_ARsession::DisableARSession() {
  if (arSession.IsSet()) arSession->SetEnabled(false);
}

void Desactivar_ARsession::Reflect(engine::TypeInfo<Desactivar_ARsession>& t) {
  t.Field("arSession", &Desactivar_ARsession::arSession)
      .Method("DisableARSession", &Desactivar_ARsession::DisableARSession);
}

}  // namespace app
