#pragma once

#include "app/menus/main_menu.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// The settings panel: the person's name, which can be changed here, and whether the workout's
// spoken cues are heard.
class Ajustes : public engine::Component {
 public:
  engine::Ref<engine::InputField> nombre;  // the name, as stored until saved
  engine::Ref<engine::Text> estado;        // what the last save did
  engine::Ref<MenuCtrl> menu;              // whose greetings follow the new name
  engine::Ref<engine::Text> avisos;        // the cue switch's label

  // Stores the field's text under "Usuario" (empty too: the greeting then reads as the login's
  // does) and greets with it at once.
  void GuardarNombre();
  // Turns the spoken cues off when they are on, on when they are off; remembered.
  void CambiarAvisos();
  static void Reflect(engine::TypeInfo<Ajustes>& t);

 protected:
  void OnFirstFrame() override;

 private:
  void ShowCues();
};

}  // namespace app
