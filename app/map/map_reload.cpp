/*
 * Gives content a bindable method that requests the map scene and then writes a log line.
 */
#include "app/map/map_reload.hpp"

#include "engine/core/runtime.hpp"

namespace app {

void Reload::ResetTheGame() {
  GetRuntime().LoadScene("ZoomableMap");
  GetRuntime().GetLog().Write("The buton is working");
}

void Reload::Reflect(engine::TypeInfo<Reload>& t) {
  t.Method("ResetTheGame", &Reload::ResetTheGame);
}

}  // namespace app
