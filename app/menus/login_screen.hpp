#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// The login screen: seeds the unlock flags when it starts and leads on when its button is
// pressed, whatever the name field holds.
class CtrLogin : public engine::Component {
 public:
  engine::Ref<engine::Object> splash;
  engine::Ref<engine::Object> logIn;
  engine::Ref<engine::InputField> user_imputfild;

  // Sets the shared controller's exercise to "abs" and section to "menuPrincipalC", in memory
  // only: the next LoadData replaces both.
  void SalvarUsuario();
  // Runs SalvarUsuario, asks for `sceneName` and marks the hand-over in "EscenaCargada".
  void LoadScene(std::string sceneName);

  static void Reflect(engine::TypeInfo<CtrLogin>& t);

 protected:
  void OnFirstFrame() override;
};

// Stores the name typed on the login screen under "Usuario", so that the main menu greets the
// user by it; bound to the name field's end of editing.
class NombreUsuario : public engine::Component {
 public:
  // Writes `typed` under "Usuario" and reloads the shared controller, whose later Save would
  // otherwise write the old name back.
  void GuardarNombre(const std::string& typed);

  static void Reflect(engine::TypeInfo<NombreUsuario>& t);
};

}  // namespace app
