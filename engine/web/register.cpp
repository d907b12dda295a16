/*
 * Adds the web view component to a registry under its class name.
 */
#include "engine/web/web.hpp"

namespace engine {

void RegisterWebViewComponents(Registry& registry) { registry.Add<WebView>("WebView"); }

}  // namespace engine
