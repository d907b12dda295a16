/*
 * Listens for scene unloads only while enabled: OnEnable keeps the subscription id, and OnDisable
 * hands it back and zeroes it. Unloads of scenes other than the active one are filtered out before
 * the XR loader is touched.
 */
#include "app/ar/xr_restart.hpp"

#include "engine/core/runtime.hpp"
#include "engine/xr/xr.hpp"

namespace app {

void borrar::OnCreate() { GetRuntime().Keep(GetObject()); }

void borrar::OnEnable() {
  subscription_ = GetRuntime().sceneUnloaded.Subscribe(
      this, "OnSceneUnloaded", [this](engine::Scene& scene) { OnSceneUnloaded(scene); });
}

void borrar::OnDisable() {
  GetRuntime().sceneUnloaded.Unsubscribe(subscription_);
  subscription_ = 0;
}

void borrar::OnSceneUnloaded(engine::Scene& current) {
  engine::Runtime& runtime = GetRuntime();
  if (&current != runtime.ActiveScene()) return;
  engine::DeinitializeXrLoader(runtime);
  engine::InitializeXrLoader(runtime);
}

void borrar::Reflect(engine::TypeInfo<borrar>&) {}

}  // namespace app
