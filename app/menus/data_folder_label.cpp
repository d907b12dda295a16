/*
 * Reads the data folder from the runtime's shared paths once, on the first frame, so a folder set
 * later would not appear.
 */
#include "app/menus/data_folder_label.hpp"

#include "engine/core/paths.hpp"
#include "engine/core/runtime.hpp"

namespace app {

void CarpetaDeDatos::OnFirstFrame() {
  const auto& data = GetRuntime().Shared<engine::Paths>().data;
  texto->SetText("Carpeta de datos: " +
                 (data.empty() ? std::string("no disponible") : data.string()));
}

void CarpetaDeDatos::Reflect(engine::TypeInfo<CarpetaDeDatos>& t) {
  t.Field("texto", &CarpetaDeDatos::texto);
}

}  // namespace app
