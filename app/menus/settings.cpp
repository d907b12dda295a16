#include "app/menus/settings.hpp"

#include <string>

#include "app/state/catalogue.hpp"
#include "app/state/progress_rules.hpp"
#include "app/state/state_controller.hpp"
#include "app/workout/workout_cues.hpp"
#include "engine/core/runtime.hpp"

namespace app {

void Ajustes::OnFirstFrame() {
  nombre->SetText(GetRuntime().GetPrefs().GetString(catalogue::keys::kUsuario));
  ShowCues();
}

void Ajustes::GuardarNombre() {
  engine::Runtime& rt = GetRuntime();
  // Kept to the rule a progress file is read by, so that an export of it imports again.
  const std::string name = progress_rules::FitName(nombre->text);
  rt.GetPrefs().SetString(catalogue::keys::kUsuario, name);
  // The controller's later Save would otherwise write the old name back.
  DataCtrl::Instance(rt).LoadData();
  const std::string welcome = "¡Hola, " + name + "!";
  menu->user_name->SetText(welcome);
  menu->user_name2->SetText(welcome);
  estado->SetText(name.empty() ? "Nombre borrado." : "Nombre guardado: " + name + ".");
}

void Ajustes::CambiarAvisos() {
  engine::Prefs& prefs = GetRuntime().GetPrefs();
  prefs.SetString(AvisosVoz::kSetting, AvisosVoz::On(prefs) ? "no" : "si");
  ShowCues();
}

void Ajustes::ShowCues() {
  avisos->SetText(AvisosVoz::On(GetRuntime().GetPrefs()) ? "Avisos de voz: sí"
                                                         : "Avisos de voz: no");
}

void Ajustes::Reflect(engine::TypeInfo<Ajustes>& t) {
  t.Field("nombre", &Ajustes::nombre)
      .Field("estado", &Ajustes::estado)
      .Field("menu", &Ajustes::menu)
      .Field("avisos", &Ajustes::avisos)
      .Method("GuardarNombre", &Ajustes::GuardarNombre)
      .Method("CambiarAvisos", &Ajustes::CambiarAvisos);
}

}  // namespace app
