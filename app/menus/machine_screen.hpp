#pragma once

#include <string>
#include <string_view>

#include "app/state/catalogue.hpp"
#include "app/state/state_controller.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace app {

// The behaviour the outdoor machine screens share: an AR button that opens the machine's AR
// scene and a button back to the menu. Screen names its machine's id in `kMachineId`.
template <class Screen>
class MachineScreen : public engine::Component {
 public:
  // Opens the machine's AR scene; the menu will reopen its outdoor section.
  void LoadScene() {
    engine::Runtime& rt = GetRuntime();
    rt.GetPrefs().SetInt(catalogue::keys::kEscenaCargada, 1);
    rt.GetPrefs().SetString(catalogue::keys::kPanel, catalogue::sections::kRutinaAireLibreC);
    DataCtrl::Instance(rt).LoadData();
    rt.LoadScene(std::string(ArScene()));
  }

  // Goes back to "Menu", which opens the section the store already names.
  void LoadSceneNormal() {
    engine::Runtime& rt = GetRuntime();
    rt.GetPrefs().SetInt(catalogue::keys::kEscenaCargada, 1);
    DataCtrl::Instance(rt).LoadData();
    rt.LoadScene(std::string(catalogue::scenes::kMenu));
  }

  static void Reflect(engine::TypeInfo<Screen>& t) {
    t.Method("LoadScene", &Screen::LoadScene).Method("LoadSceneNormal", &Screen::LoadSceneNormal);
  }

 protected:
  void OnFirstFrame() override {
    GetRuntime().GetPrefs().SetInt(catalogue::keys::kEscenaCargada, 0);
    DataCtrl::Instance(GetRuntime()).LoadData();
  }

 private:
  // Evaluated at compile time, so an id missing from the catalogue does not build.
  static constexpr std::string_view ArScene() {
    constexpr std::string_view scene = catalogue::FindMachine(Screen::kMachineId)->arScene;
    return scene;
  }
};

}  // namespace app
