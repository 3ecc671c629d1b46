#pragma once
// ParticlePrefabSpawner: how prefab particles get their entities from the world they are in: the
// prefab's entity source by resource name, and the world's entity creation and initialisation.
// A world installs one in its visual record (WorldPrefabSpawner over its bookkeeping and entity
// factory); without one prefab particles fly without entities.
//
//   record.prefab_spawner = std::make_unique<WorldPrefabSpawner>(world, &factory);

#include "system/core/ref_count.h"

namespace tsr {

class BaseContainer;
class EntityFactory;
class EntitySpawnHandler;
class ResourceName;
class WorldBookkeeping;
struct EntityTransform;

class ParticlePrefabSpawner {
 public:
  virtual ~ParticlePrefabSpawner() = default;

  // The entity source the resource `name` loads; null for a name without a resource path and
  // for a resource that is not an entity source. Names are never taken for file paths.
  virtual RefPtr<BaseContainer> LoadPrefab(const ResourceName& name);
  // Makes the entities of `prefab`'s tree through `creator`, its root at `transform`, then
  // initialises those that asked for it.
  virtual void CreateEntities(EntitySpawnHandler& creator, BaseContainer* prefab,
                              const EntityTransform& transform) = 0;
};

// Creates through a world's bookkeeping with the world's entity factory.
class WorldPrefabSpawner : public ParticlePrefabSpawner {
 public:
  WorldPrefabSpawner(WorldBookkeeping& world, EntityFactory* factory)
      : world_(world), factory_(factory) {}

  void CreateEntities(EntitySpawnHandler& creator, BaseContainer* prefab,
                      const EntityTransform& transform) override;

 private:
  WorldBookkeeping& world_;
  EntityFactory* factory_;
};

}  // namespace tsr
