#pragma once
// A world's entity bookkeeping without a spatial index, for tests that only need its camera
// slots and locks, and a perspective camera to put into a slot.

#include "entity_runtime/world/world_bookkeeping.h"

namespace tsr::test {

class CameraWorld : public WorldBookkeeping {
 public:
  CameraWorld() : WorldBookkeeping("camera world") {}
  void LinkEntity(Entity*) override {}
  void UnlinkEntity(Entity*) override {}
  void UpdateEntityLink(Entity*) override {}
  void OnEntityDeleted(Entity*) override {}
};

// Looking along +z from `position`, 90 degrees wide, 2:1.
inline WorldCamera PerspectiveCamera(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
  WorldCamera camera;
  camera.transform.SetIdentity();
  camera.transform.position = position;
  camera.projection.projectionKind = kCameraProjectionPerspective;
  camera.projection.symmetric = 1;
  camera.projection.tanUp = camera.projection.tanDown = 0.5f;
  camera.projection.tanLeft = camera.projection.tanRight = 1.0f;
  camera.projection.nearDistance = 0.1f;
  camera.projection.farDistance = 100.0f;
  return camera;
}

}  // namespace tsr::test
