#include "visual/decals/decal_world_record.h"

#include "entity_runtime/world/entity_world.h"
#include "system/threads/critical_section.h"
#include "visual/decals/decal_list.h"

namespace tsr {

DecalWorldRecord::DecalWorldRecord() = default;
DecalWorldRecord::~DecalWorldRecord() = default;

Terrain* DecalWorldRecord::AttachTerrain(Entity* entity) {
  if (terrain != nullptr) {
    // The tracks on it stay registered (scripts hold them) but are no longer drawn.
    CriticalSectionGuard guard(decals.GetLock());
    if (DecalList* list = terrain->GetDecalList()) list->FlagAndDetachAll();
  }
  terrain.reset();
  if (height_field == nullptr || !height_field->HasHeights()) return nullptr;
  terrain = std::make_unique<Terrain>(*height_field, entity);
  return terrain.get();
}

DecalWorldRecord* GetDecalWorldRecord(EntityWorld* world) {
  if (world == nullptr) return nullptr;
  // The world's slot holds the whole record, which derives from this part.
  return static_cast<DecalWorldRecord*>(world->GetVisualWorld());
}

}  // namespace tsr
