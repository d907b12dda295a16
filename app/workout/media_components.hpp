#pragma once

#include <vector>

#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/media.hpp"
#include "engine/ui/ui.hpp"

namespace app {

// Turns an image into a looping picture sequence driven by the app's running time, so every
// Gif with the same rate and length shows the same picture at the same moment.
class Gif : public engine::Component {
 public:
  std::vector<engine::Picture> animatedImages;
  engine::Ref<engine::Image> animateImageObj;
  int fps = 10;  // pictures per second

  // The index shown at running time `time`: running backwards for a negative rate, always
  // inside 0..count-1 (count > 0).
  static int IndexAt(float time, int fps, int count);
  static void Reflect(engine::TypeInfo<Gif>& t);

 protected:
  // Replaces the picture every frame; with no pictures or no image it leaves things as they are.
  void OnFrame() override;
};

// Removes its own object a set number of seconds after its first frame.
class TiempoDeVida : public engine::Component {
 public:
  float TiempoVida = 0;  // seconds; 0 removes it at the end of its first frame
  static void Reflect(engine::TypeInfo<TiempoDeVida>& t);

 protected:
  void OnFirstFrame() override;
};

// Starts the video player on its own object as soon as it is created.
class Video : public engine::Component {
 public:
  engine::Ref<engine::VideoPlayer> video;  // filled from its own object, whatever content says
  static void Reflect(engine::TypeInfo<Video>& t);

 protected:
  void OnCreate() override;
};

// An empty component, kept because content names it.
class Prueba : public engine::Component {};

}  // namespace app
