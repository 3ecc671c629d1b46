#pragma once
// A world with a visual record (and so a decal lock and decal bookkeeping) whose entities never
// need linking, for tests that place decals on entities.
//
//   test::VisualTestWorld world;
//   entity->SetWorld(&world);
//   world.Record().decals.GetLock();

#include <memory>

#include "entity_runtime/entity_test_support.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "visual/world/world_visual_record.h"

namespace tsr::test {

class VisualTestWorld final : public WorldBookkeeping {
 public:
  VisualTestWorld() : WorldBookkeeping("visual") {
    SetVisualWorld(std::make_unique<WorldVisualRecord>());
  }
  ~VisualTestWorld() override { DestroyQueuedEntities(delete_queue); }
  void LinkEntity(Entity* /*entity*/) override {}
  void UnlinkEntity(Entity* /*entity*/) override {}
  void UpdateEntityLink(Entity* /*entity*/) override {}
  void OnEntityDeleted(Entity* /*entity*/) override {}
  WorldVisualRecord& Record() { return *GetWorldVisualRecord(this); }
};

}  // namespace tsr::test
