#pragma once
// A world for the world views of the sample programs: no entities, one camera that circles the
// origin above the ground, and the start of the sample's videos.
//
//   SampleWorld world;
//   StartSampleViews(root, world);
//   world.MoveCamera(seconds);  // each frame

#include "entity_runtime/world/world_bookkeeping.h"

namespace tsr {

class Widget;

class SampleWorld final : public WorldBookkeeping {
 public:
  SampleWorld();
  void LinkEntity(Entity*) override {}
  void UnlinkEntity(Entity*) override {}
  void UpdateEntityLink(Entity*) override {}
  void OnEntityDeleted(Entity*) override {}

  // The camera where it is after `seconds` on its circle, looking at the origin.
  void MoveCamera(double seconds);

 private:
  WorldCamera camera_;
};

// Every world view under `root` shows camera 0 of `world`; every video plays, repeating.
void StartSampleViews(Widget* root, SampleWorld& world);

}  // namespace tsr
