#pragma once
// WorldVisualRecord: what a world keeps for drawing itself, carried in the world's visual slot:
// the terrain's renderer tiles, the water bodies and the ocean, over the parts particles and
// decals keep (ParticleWorldRecord, DecalWorldRecord).
//
//   world.SetVisualWorld(std::make_unique<WorldVisualRecord>());
//   WorldVisualRecord* visuals = GetWorldVisualRecord(entity->GetWorld());

#include <cstdint>
#include <memory>

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "visual/particles/scene/particle_world_record.h"
#include "visual/world/ocean.h"
#include "visual/world/terrain_tile.h"
#include "visual/world/water_body_registry.h"

namespace tsr {

class Entity;
class EntityWorld;
class Material;

class WorldVisualRecord : public ParticleWorldRecord {
 public:
  WorldVisualRecord();
  ~WorldVisualRecord() override;

  // Makes `entity`'s water body from the world bounds of its mesh (one level of detail with one
  // geometry), replacing the body it had; without a material or such a mesh only the old body
  // goes. Lowers the terrain cells under the body.
  void RegisterWaterBody(Entity* entity, RefPtr<Material> material, bool as_plane);
  // What a script's "RegisterWaterBody" asks: loads the material `material_name` names and
  // registers the body with it. A material of another class than the water material's is logged
  // and registers nothing; one that does not load only removes the entity's old body.
  void RegisterWaterBodyByName(Entity* entity, const ResourceName& material_name, bool as_plane);
  // Removes the first body of `entity`.
  void RemoveWaterBody(const Entity* entity);

  GenericArray<std::unique_ptr<TerrainTile>> terrain_tiles;
  WaterBodyRegistry water;
  // The ocean, or null for a world without one.
  std::unique_ptr<Ocean> ocean;
};

// The visual record of `world`, or null (no world, or none in its slot).
WorldVisualRecord* GetWorldVisualRecord(EntityWorld* world);

}  // namespace tsr
