#pragma once
// ParticleWorldRecord: the part of a world's visual record that particle effects share: the
// render scene, the wind, the world queries and the prefab spawner. It extends the decals' part;
// the record of the whole world derives from it, so an effect finds its world's parts without
// knowing the rest of the record.
//
//   ParticleWorldRecord* world = GetParticleWorldRecord(entity->GetWorld());
//   world->FinishParticleFrame();

#include <memory>

#include "visual/decals/decal_world_record.h"
#include "visual/particles/scene/particle_prefab_spawner.h"
#include "visual/particles/scene/particle_world_query.h"
#include "visual/particles/scene/wind.h"
#include "visual/particles/scene/world_render_scene.h"

namespace tsr {

class EntityWorld;

class ParticleWorldRecord : public DecalWorldRecord {
 public:
  ParticleWorldRecord();
  ~ParticleWorldRecord() override;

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
};

// The particle part of the visual record of `world`, or null (no world, or none in its slot).
ParticleWorldRecord* GetParticleWorldRecord(EntityWorld* world);

}  // namespace tsr
