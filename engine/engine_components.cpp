/*
 * Fills a caller's registry with the UI, media, AR and web component types, tying each C++ type to
 * a string spelled like its class. That string is a separate literal, so renaming a class leaves
 * the registered name unchanged.
 */
#include "engine/input.hpp"
#include "engine/media.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "engine/web.hpp"
#include "engine/xr.hpp"

namespace engine {

void RegisterEngineComponents(Registry& registry) {
  registry.Add<Text>("Text");
  registry.Add<Image>("Image");
  registry.Add<Button>("Button");
  registry.Add<InputField>("InputField");
  registry.Add<UiRect>("UiRect");
  registry.Add<Canvas>("Canvas");
  registry.Add<Animator>("Animator");
  registry.Add<AudioSource>("AudioSource");
  registry.Add<VideoPlayer>("VideoPlayer");
  registry.Add<Camera>("Camera");
  registry.Add<ARRaycastManager>("ARRaycastManager");
  registry.Add<ARSession>("ARSession");
  registry.Add<ARPlane>("ARPlane");
  registry.Add<WebView>("WebView");
}

}  // namespace engine
