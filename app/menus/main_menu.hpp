#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// The main menu's section panels.
struct UI {
  engine::Ref<engine::Object> menuPrincipal;
  engine::Ref<engine::Object> rutinaCasa;
  engine::Ref<engine::Object> rutinaAireLibre;
  engine::Ref<engine::Object> calculadora;  // the about and contact sections show it too
  engine::Ref<engine::Object> tips;
  engine::Ref<engine::Object> configuracion;
  engine::Ref<engine::Object> acercaApp;
  engine::Ref<engine::Object> contacto;

  static void Reflect(engine::RecordBuilder<UI>& r);
};

// The main menu: greets the user, shows one section at a time and remembers it under "Panel",
// and opens routines.
class MenuCtrl : public engine::Component {
 public:
  UI ui;
  engine::Ref<engine::Text> user_name;
  engine::Ref<engine::Text> contactoText;
  engine::Ref<engine::Object> paginaWev;
  engine::Ref<engine::Text> user_name2;
  std::string usuario;
  engine::Ref<engine::Object> videoPlay;

  // Hides the sections, shows `canvasName` and stores it under "Panel"; an unknown name shows
  // nothing and leaves "Panel" as it was.
  void HideCanvas(const std::string& canvasName);
  // Stores `rutina` under "Ejercicio" and opens its routine scene; an id the menu does not
  // route stays on the menu.
  void LoadSceneRutinas(const std::string& rutina);
  // Opens `nomnreEscena`.
  void LoadSceneNormal(std::string nomnreEscena);

  static void Reflect(engine::TypeInfo<MenuCtrl>& t);

 protected:
  void OnFirstFrame() override;
};

}  // namespace app
