#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// Writes the Spanish title of the stored exercise into a label when its scene starts.
class NameEjer : public engine::Component {
 public:
  engine::Ref<engine::Text> user_name2;
  std::string name;

  // Logs `rutina` and shows its title; an id without a title leaves the label as it is.
  void DefinirTitulo(const std::string& rutina);
  static void Reflect(engine::TypeInfo<NameEjer>& t);

 protected:
  void OnFirstFrame() override;
};

}  // namespace app
