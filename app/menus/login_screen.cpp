/*
 * Starts the shared controller's data check, then leads to whichever scene the button names.
 * CtrLogin changes the controller in memory, while NombreUsuario goes through the store and
 * reloads.
 */
#include "app/menus/login_screen.hpp"

#include "app/state/catalogue.hpp"
#include "app/state/progress_rules.hpp"
#include "app/state/state_controller.hpp"
#include "engine/core/runtime.hpp"

namespace app {

namespace keys = catalogue::keys;

void CtrLogin::OnFirstFrame() { DataCtrl::Instance(GetRuntime()).CheckBD(); }

void CtrLogin::SalvarUsuario() {
  DataCtrl& data = DataCtrl::Instance(GetRuntime());
  data.ejercicio = "abs";
  data.panel = catalogue::sections::kMenuPrincipalC;
}

void CtrLogin::LoadScene(std::string sceneName) {
  SalvarUsuario();
  // The name is handed over by move, so nothing below may rely on its value.
  GetRuntime().LoadScene(std::move(sceneName));
  GetRuntime().GetPrefs().SetInt(keys::kEscenaCargada, 1);
}

void CtrLogin::Reflect(engine::TypeInfo<CtrLogin>& t) {
  t.Field("splash", &CtrLogin::splash)
      .Field("logIn", &CtrLogin::logIn)
      .Field("user_imputfild", &CtrLogin::user_imputfild)
      .Method("LoadScene", &CtrLogin::LoadScene)
      .Method("SalvarUsuario", &CtrLogin::SalvarUsuario);
}

void NombreUsuario::GuardarNombre(const std::string& typed) {
  // The name passes through FitName first, so the store holds the fitted form and the reload below
  // reads that, not the raw typing.
  GetRuntime().GetPrefs().SetString(keys::kUsuario, progress_rules::FitName(typed));
  DataCtrl::Instance(GetRuntime()).LoadData();
}

void NombreUsuario::Reflect(engine::TypeInfo<NombreUsuario>& t) {
  t.Method("GuardarNombre", &NombreUsuario::GuardarNombre);
}

}  // namespace app
