#pragma once

#include <vector>

#include "engine/core/asset_handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/xr/xr.hpp"

namespace app {

// Puts the coach into the room: a marker follows the plane under the screen centre while
// nothing is placed, and a touch that begins while the marker shows places one instance there.
class ARPlacement : public engine::Component {
 public:
  engine::Template arObjectToSpawn;
  engine::Ref<engine::Object> placementIndicator;
  engine::Ref<engine::Object> spawnedObject;
  engine::Pose PlacementPose;
  engine::Ref<engine::ARRaycastManager> aRRaycastManager;
  bool placementPoseIsValid = false;
  engine::Ref<engine::Object> footer;

  // Casts from the screen centre against planes; keeps the first hit's pose when there is one.
  void UpdatePlacementPose();
  // Shows the marker at the pose while searching and a plane is under the centre, else hides it.
  void UpdatePlacementIndicator();
  // Shows the footer and places one instance of the template at the pose.
  void ARPlaceObject();
  static void Reflect(engine::TypeInfo<ARPlacement>& t);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  std::vector<engine::ARRaycastHit> hits_;  // every frame's raycast, kept to reuse its room
};

}  // namespace app
