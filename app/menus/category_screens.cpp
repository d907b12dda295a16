#include "app/menus/category_screens.hpp"

namespace app {

void Abs::LoadSceneNormal(const std::string& id) {
  (void)id;
  // Qualified because this overload hides the base method of the same name.
  CategoryScreen<Abs>::LoadSceneNormal();
}

}  // namespace app
