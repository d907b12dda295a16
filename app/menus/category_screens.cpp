#include "app/menus/category_screens.hpp"

namespace app {

void Abs::LoadSceneNormal(std::string ejercicio) {
  (void)ejercicio;
  CategoryScreen<Abs>::LoadSceneNormal();
}

}  // namespace app
