/*
 * Ties type names to component classes in the registry it is given: text and input elements, media
 * players, the camera, the model and the map view. Each name equals its class name.
 */
#include "engine/ui/input.hpp"
#include "engine/ui/map_view.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/model.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

void RegisterUiComponents(Registry& registry) {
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
  registry.Add<Model>("Model");
  registry.Add<MapView>("MapView");
}

}  // namespace engine
