/*
 * Ties a level button to the stored flag that bears its object's name. The first frame caches the
 * button and its image, which BtnStatus needs, and a press then turns the name into an exercise id
 * for the screen's HideCanvasAbs.
 */
#include "app/menus/level_button.hpp"

#include "app/state/catalogue.hpp"
#include "engine/core/runtime.hpp"

namespace app {

void BtnCtrl::OnFirstFrame() {
  levelEjercicio = GetObject().Name();
  btn = GetObject().GetComponent<engine::Button>();
  btnImage = btn->GetObject().GetComponent<engine::Image>();
  BtnStatus();
}

// The flag is read only here, so a level unlocked while the screen is open changes nothing until
// this runs again.
void BtnCtrl::BtnStatus() {
  engine::Runtime& rt = GetRuntime();
  if (rt.GetPrefs().GetInt(levelEjercicio) == 1) {
    btn->AddListener(this, [this] { Cambio(); });
    rt.GetLog().Write("uno");
  } else {
    btnImage->SetOverrideSprite(lockedBtn);
    rt.GetLog().Write("No uno " + levelEjercicio);
  }
}

void BtnCtrl::Cambio() {
  if (auto id = catalogue::LevelExerciseFor(levelEjercicio)) abs->HideCanvasAbs(std::string(*id));
}

void BtnCtrl::Reflect(engine::TypeInfo<BtnCtrl>& t) {
  t.Field("abs", &BtnCtrl::abs)
      .Field("levelEjercicio", &BtnCtrl::levelEjercicio)
      .Field("btn", &BtnCtrl::btn)
      .Field("btnImage", &BtnCtrl::btnImage)
      .Field("btnText", &BtnCtrl::btnText)
      .Field("star1", &BtnCtrl::star1)
      .Field("star2", &BtnCtrl::star2)
      .Field("star3", &BtnCtrl::star3)
      .Field("lockedBtn", &BtnCtrl::lockedBtn)
      .Field("unlockedBtn", &BtnCtrl::unlockedBtn)
      .Method("BtnStatus", &BtnCtrl::BtnStatus)
      .Method("Cambio", &BtnCtrl::Cambio);
}

}  // namespace app
