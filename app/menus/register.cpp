/*
 * Enters the menu components into the engine's registry, each under a string name. Most names are
 * written out here, while category and machine screens take theirs from catalogue rows selected by
 * constants tied to the screen type.
 */
#include <string>

#include "app/components.hpp"
#include "app/menus/app_version_label.hpp"
#include "app/menus/bmi_calculator.hpp"
#include "app/menus/category_screens.hpp"
#include "app/menus/data_folder_label.hpp"
#include "app/menus/level_button.hpp"
#include "app/menus/login_screen.hpp"
#include "app/menus/machine_screens.hpp"
#include "app/menus/main_menu.hpp"
#include "app/menus/progress_screen.hpp"
#include "app/menus/settings.hpp"

namespace app {

namespace {

namespace cat = catalogue;

// The category and machine screens register under the names the catalogue gives them.
template <class Screen>
void AddCategoryScreen(engine::Registry& registry) {
  // The category indexes its catalogue row directly, so a screen whose traits say kAbs registers
  // as "Abs".
  registry.Add<Screen>(
      std::string(cat::HomeCategoryOf(CategoryTable<Screen>::kTraits.category).screen));
}

template <class Screen>
void AddMachineScreen(engine::Registry& registry) {
  // The lookup returns nullptr for an unknown id and is dereferenced at once, so kMachineId must
  // match a kMachines id exactly, case included: "pressPecho" gives "PressPecho".
  registry.Add<Screen>(std::string(cat::FindMachine(Screen::kMachineId)->screen));
}

}  // namespace

void RegisterMenuComponents(engine::Registry& registry) {
  registry.Add<CtrLogin>("CtrLogin");
  registry.Add<NombreUsuario>("NombreUsuario");
  registry.Add<MenuCtrl>("MenuCtrl");
  AddCategoryScreen<Abs>(registry);
  AddCategoryScreen<Brazos>(registry);
  AddCategoryScreen<Calentar>(registry);
  AddCategoryScreen<Gluteos>(registry);
  AddCategoryScreen<Hit>(registry);
  registry.Add<BtnCtrl>("BtnCtrl");
  AddMachineScreen<Caminadora>(registry);
  AddMachineScreen<ContractorPecho>(registry);
  AddMachineScreen<PressHombro>(registry);
  AddMachineScreen<PressPecho>(registry);
  AddMachineScreen<Remadora>(registry);
  registry.Add<CalculadoraIMC>("CalculadoraIMC");
  registry.Add<CarpetaDeDatos>("CarpetaDeDatos");
  registry.Add<CtrProgreso>("CtrProgreso");
  registry.Add<VersionApp>("VersionApp");
  registry.Add<Ajustes>("Ajustes");
}

}  // namespace app
