/*
 * Loads prefab sources through the resource manager and has the world build entities from them.
 * LoadPrefab gives null, not an error, when there is no manager or no usable name, so callers must
 * test the result.
 */
#include "visual/particles/scene/particle_prefab_spawner.h"

#include "entity/sources/entity_source.h"
#include "entity_runtime/entities/entity_transform.h"
#include "entity_runtime/prefabs/entity_spawn.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "reflection/containers/base_container.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"

namespace tsr {

RefPtr<BaseContainer> ParticlePrefabSpawner::LoadPrefab(const ResourceName& name) {
  if (GetResourceManager() == nullptr || name.Get() == nullptr) return nullptr;
  const char* path = ResourceName::GetPath(name).c_str();
  if (path == nullptr || path[0] == '\0') return nullptr;
  RefPtr<SharedItem> loaded = GetResourceManager()->LoadResource(name, 0);
  return RefPtr<BaseContainer>(ItemCast<EntitySource>(loaded.Get()));
}

void WorldPrefabSpawner::CreateEntities(EntitySpawnHandler& creator, BaseContainer* prefab,
                                        const EntityTransform& transform) {
  // The handler needs its factory before the world starts creating through it.
  creator.factory = factory_;
  world_.CreateEntities(creator, prefab, transform, transform, nullptr, nullptr);
  // Runs after creation, so initialisation handlers find the whole tree made.
  world_.InitEntities(creator.init_entities, nullptr);
}

}  // namespace tsr
