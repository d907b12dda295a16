#include "app/components.hpp"
#include "app/menus/bmi_calculator.hpp"
#include "app/menus/category_screens.hpp"
#include "app/menus/data_folder_label.hpp"
#include "app/menus/level_button.hpp"
#include "app/menus/login_screen.hpp"
#include "app/menus/machine_screens.hpp"
#include "app/menus/main_menu.hpp"

namespace app {

void RegisterMenuComponents(engine::Registry& registry) {
  registry.Add<CtrLogin>("CtrLogin");
  registry.Add<NombreUsuario>("NombreUsuario");
  registry.Add<MenuCtrl>("MenuCtrl");
  registry.Add<Abs>("Abs");
  registry.Add<Brazos>("Brazos");
  registry.Add<Calentar>("Calentar");
  registry.Add<Gluteos>("Gluteos");
  registry.Add<Hit>("Hit");
  registry.Add<BtnCtrl>("BtnCtrl");
  registry.Add<Caminadora>("Caminadora");
  registry.Add<ContractorPecho>("ContractorPecho");
  registry.Add<PressHombro>("PressHombro");
  registry.Add<PressPecho>("PressPecho");
  registry.Add<Remadora>("Remadora");
  registry.Add<CalculadoraIMC>("CalculadoraIMC");
  registry.Add<CarpetaDeDatos>("CarpetaDeDatos");
}

}  // namespace app
