/*
 * Copies the engine's version constant into a label once, on the component's first frame.
 */
#include "app/menus/app_version_label.hpp"

#include "engine/core/version.hpp"

namespace app {

void VersionApp::OnFirstFrame() {
  texto->SetText("Versión de la app: " + std::string(engine::kVersion));
}

void VersionApp::Reflect(engine::TypeInfo<VersionApp>& t) { t.Field("texto", &VersionApp::texto); }

}  // namespace app
