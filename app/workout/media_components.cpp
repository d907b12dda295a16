/*
 * Drives small scene components from engine callbacks: Gif picks its picture from the running time
 * each frame, TiempoDeVida schedules its object's removal, and Video plays the player found on its
 * own object.
 */
#include "app/workout/media_components.hpp"

#include <climits>
#include <cmath>

#include "engine/core/runtime.hpp"

namespace app {

int Gif::IndexAt(float time, int fps, int count) {
  const float frames = time * static_cast<float>(fps);
  // Truncated toward zero; out-of-range products saturate instead of overflowing.
  int i = 0;
  // Casting a float outside int's range is undefined in C++, hence the tests before the cast; a
  // NaN takes no branch and leaves i at 0.
  if (frames >= 2147483648.0f) {  // 2^31: the first product no int holds
    i = INT_MAX;
  } else if (frames <= -2147483648.0f) {
    i = INT_MIN;
  } else if (!std::isnan(frames)) {
    i = static_cast<int>(frames);
  }
  // % keeps the sign of its left side: at 1.5 s, rate -10 and 4 pictures, frames is -15, -15 % 4
  // is -3, and adding 4 gives picture 1.
  const int index = i % count;
  return index < 0 ? index + count : index;
}

void Gif::OnFrame() {
  // The empty check also keeps count above 0, which the % in IndexAt needs.
  if (animatedImages.empty() || !animateImageObj.IsSet()) return;
  const int count = static_cast<int>(animatedImages.size());
  const int index = IndexAt(GetRuntime().GetTime().time, fps, count);
  animateImageObj->SetSprite(animatedImages[static_cast<std::size_t>(index)]);
}

void Gif::Reflect(engine::TypeInfo<Gif>& t) {
  t.Field("animatedImages", &Gif::animatedImages)
      .Field("animateImageObj", &Gif::animateImageObj)
      .Field("fps", &Gif::fps);
}

void TiempoDeVida::OnFirstFrame() { GetRuntime().Destroy(GetObject(), TiempoVida); }

void TiempoDeVida::Reflect(engine::TypeInfo<TiempoDeVida>& t) {
  t.Field("TiempoVida", &TiempoDeVida::TiempoVida);
}

void Video::OnCreate() {
  video = GetObject().GetComponent<engine::VideoPlayer>();
  video->Play();
}

void Video::Reflect(engine::TypeInfo<Video>& t) { t.Field("video", &Video::video); }

}  // namespace app
