#pragma once
// DecalWorldRecord: the part of a world's visual record that decals need: the terrain's heights,
// the world's decals and the terrain they lie on. The record of the whole world derives from it
// (through the particles' part), so decals and the meshes that carry them reach their world's
// decals without knowing the rest of the record.
//
//   DecalWorldRecord* world = GetDecalWorldRecord(entity->GetWorld());
//   CriticalSectionGuard guard(world->decals.GetLock());

#include <memory>

#include "entity_runtime/world/entity_visual_world.h"
#include "visual/decals/tracks/terrain.h"
#include "visual/decals/world_decals.h"
#include "visual/render/occlusion/terrain_height_field.h"

namespace tsr {

class Entity;
class EntityWorld;

class DecalWorldRecord : public EntityVisualWorld {
 public:
  DecalWorldRecord();
  ~DecalWorldRecord() override;

  // The terrain's heights, or null for a world without terrain.
  std::unique_ptr<TerrainHeightField> height_field;

  // Decals: the decal lock, the registered decals and the track decal grid.
  WorldDecals decals;

  // The terrain as decals lie on it, over height_field, or null for a world without one; made
  // by AttachTerrain, which a new height_field needs again. Declared after height_field and
  // decals, so that it and its decal list go before either.
  std::unique_ptr<Terrain> terrain;
  // Makes `terrain` over height_field for `entity`, the entity the terrain is; without heights
  // the world has no terrain. The decals on a former terrain are flagged for removal.
  Terrain* AttachTerrain(Entity* entity);
};

// The decal part of the visual record of `world`, or null (no world, or none in its slot).
DecalWorldRecord* GetDecalWorldRecord(EntityWorld* world);

}  // namespace tsr
