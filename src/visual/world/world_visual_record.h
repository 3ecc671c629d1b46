#pragma once
// WorldVisualRecord: what a world keeps for drawing itself, carried in the world's visual slot:
// the terrain (height field and renderer tiles), the water bodies and the ocean.
//
//   world.SetVisualWorld(std::make_unique<WorldVisualRecord>());
//   WorldVisualRecord* visuals = GetWorldVisualRecord(entity->GetWorld());

#include <cstdint>
#include <memory>

#include "entity_runtime/world/entity_visual_world.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "visual/decals/world_decals.h"
#include "visual/world/ocean.h"
#include "visual/world/particle_prefab_spawner.h"
#include "visual/world/particle_world_query.h"
#include "visual/world/terrain.h"
#include "visual/world/terrain_height_field.h"
#include "visual/world/terrain_tile.h"
#include "visual/world/water_body_registry.h"
#include "visual/world/wind.h"
#include "visual/world/world_render_scene.h"

namespace tsr {

class Entity;
class EntityWorld;
class Material;

class WorldVisualRecord : public EntityVisualWorld {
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

  // The terrain's heights, or null for a world without terrain.
  std::unique_ptr<TerrainHeightField> height_field;
  GenericArray<std::unique_ptr<TerrainTile>> terrain_tiles;
  WaterBodyRegistry water;
  // The ocean, or null for a world without one.
  std::unique_ptr<Ocean> ocean;

  // The end of a frame's particle work, after the effects have updated: runs the queued update
  // jobs (clearing their effects' jobPending), sends the particle contacts and deletes the
  // prefab entities the jobs left.
  void FinishParticleFrame();

  // What particle effects share with the renderer, and the wind they feel.
  WorldRenderScene render_scene;
  WorldWind wind;
  // What particles ask of the world: its time, its edit mode, collision queries. The world
  // installs its own; the default has time 0 and nothing to hit.
  std::unique_ptr<ParticleWorldQuery> particle_query = std::make_unique<ParticleWorldQuery>();
  // How prefab particles get their entities; the world installs it (WorldPrefabSpawner). Without
  // one they fly without entities.
  std::unique_ptr<ParticlePrefabSpawner> prefab_spawner;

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

// The visual record of `world`, or null (no world, or none in its slot).
WorldVisualRecord* GetWorldVisualRecord(EntityWorld* world);

}  // namespace tsr
