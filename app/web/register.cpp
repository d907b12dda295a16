/*
 * Adds the web page component to the registry under its class name.
 */
#include "app/components.hpp"
#include "app/web/sample_web_view.hpp"

namespace app {

void RegisterWebComponents(engine::Registry& registry) {
  registry.Add<SampleWebView>("SampleWebView");
}

}  // namespace app
