#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// The settings panel's line naming the folder where the app keeps its store and its copies of
// the shipped pages, so a user can find, back up or delete them.
class CarpetaDeDatos : public engine::Component {
 public:
  engine::Ref<engine::Text> texto;

  static void Reflect(engine::TypeInfo<CarpetaDeDatos>& t);

 protected:
  // Writes "Carpeta de datos: <folder>" into `texto`; a front end that gave no folder reads
  // "Carpeta de datos: no disponible".
  void OnFirstFrame() override;
};

}  // namespace app
