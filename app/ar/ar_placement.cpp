/*
 * Each frame runs in a fixed order: a new touch is judged against the pose kept from the last
 * raycast, then a fresh raycast updates that pose, then the marker is shown or hidden to match.
 * Placing sets spawnedObject, and while that reference is set both the placing branch and the
 * marker stay off. The first frame has to come before this, since it looks up the manager that the
 * raycast goes through.
 */
#include "app/ar/ar_placement.hpp"

#include "engine/core/runtime.hpp"
#include "engine/ui/input.hpp"

namespace app {

void ARPlacement::OnFirstFrame() {
  footer->SetActive(false);
  aRRaycastManager = GetRuntime().FindObjectOfType<engine::ARRaycastManager>();
}

void ARPlacement::OnFrame() {
  // Judged against the previous frame's raycast, before this frame's runs.
  const engine::Touches& touches = GetRuntime().Shared<engine::Touches>();
  // The count is tested before Get(0), so the first touch is read only when there is one.
  if (!spawnedObject.IsSet() && placementPoseIsValid && touches.Count() >= 1 &&
      touches.Get(0).phase == engine::TouchPhase::Began) {
    ARPlaceObject();
  }
  UpdatePlacementPose();
  UpdatePlacementIndicator();
}

void ARPlacement::UpdatePlacementPose() {
  // Without a rendering camera there is no screen centre to cast from: nothing is under it.
  engine::Camera* camera = engine::Camera::Current(GetRuntime());
  const engine::Vec3 screenCenter =
      camera ? camera->ViewportToScreenPoint({0.5f, 0.5f, 0}) : engine::Vec3{};
  // Cleared even without a camera, so that such a frame ends with no hits and an invalid pose.
  hits_.clear();
  if (camera) aRRaycastManager->Raycast(screenCenter.x, screenCenter.y, hits_, engine::kPlanes);
  placementPoseIsValid = !hits_.empty();
  // Without a hit the old pose stays in place, so placementPoseIsValid has to be checked before it
  // is used.
  if (placementPoseIsValid) PlacementPose = hits_[0].pose;
}

void ARPlacement::UpdatePlacementIndicator() {
  if (!spawnedObject.IsSet() && placementPoseIsValid) {
    placementIndicator->SetActive(true);
    placementIndicator->SetPositionAndRotation(PlacementPose.position, PlacementPose.rotation);
  } else {
    placementIndicator->SetActive(false);
  }
}

void ARPlacement::ARPlaceObject() {
  // The checks for a valid pose and for nothing placed yet are made by OnFrame, not here.
  footer->SetActive(true);
  spawnedObject =
      GetRuntime().Instantiate(arObjectToSpawn, PlacementPose.position, PlacementPose.rotation);
}

void ARPlacement::Reflect(engine::TypeInfo<ARPlacement>& t) {
  t.Field("arObjectToSpawn", &ARPlacement::arObjectToSpawn)
      .Field("placementIndicator", &ARPlacement::placementIndicator)
      .ReadOnlyField("spawnedObject", &ARPlacement::spawnedObject)
      .ReadOnlyField("aRRaycastManager", &ARPlacement::aRRaycastManager)
      .ReadOnlyField("PlacementPose", &ARPlacement::PlacementPose)
      .ReadOnlyField("placementPoseIsValid", &ARPlacement::placementPoseIsValid)
      .Field("footer", &ARPlacement::footer)
      .Method("UpdatePlacementPose", &ARPlacement::UpdatePlacementPose)
      .Method("UpdatePlacementIndicator", &ARPlacement::UpdatePlacementIndicator)
      .Method("ARPlaceObject", &ARPlacement::ARPlaceObject);
}

}  // namespace app
