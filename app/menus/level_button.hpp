#pragma once

#include <string>

#include "app/menus/category_screens.hpp"
#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// A level button of the abdominal screen. Its object's name is both the unlock key it reads
// and the level it selects; an unlocked button selects its level's sub-panel when pressed, a
// locked one shows the locked picture and does nothing.
class BtnCtrl : public engine::Component {
 public:
  engine::Ref<Abs> abs;
  std::string levelEjercicio;
  engine::Ref<engine::Button> btn;
  engine::Ref<engine::Image> btnImage;
  engine::Ref<engine::Text> btnText;
  engine::Ref<engine::Object> star1, star2, star3;
  engine::Picture lockedBtn;
  engine::Picture unlockedBtn;

  // Reads the level's flag: 1 adds Cambio to the button's handlers (again on each call),
  // anything else shows the locked picture.
  void BtnStatus();
  // Shows the level's sub-panel on the abdominal screen; a name that is no level does nothing.
  void Cambio();

  static void Reflect(engine::TypeInfo<BtnCtrl>& t);

 protected:
  void OnFirstFrame() override;
};

}  // namespace app
