#pragma once
// What CreateEntities hands around while it makes entities from a source
// tree: the factory that makes one entity from its spawn record, the creator
// object through which the caller decides, per source, what is made, and
// the receivers of deferred initialisation and of progress.

#include <cstdint>

#include "entity_runtime/prefabs/entity_spawn_params.h"
#include "system/containers/generic_array.h"

namespace tsr {

class BaseContainer;
class Entity;
class EntityWorld;
struct EntityTransform;

class EntityFactory {
 public:
  virtual ~EntityFactory() = default;
  // Makes and initialises an entity; null when none was made.
  virtual Entity* CreateEntity(const EntitySpawnParams& params) = 0;
};

// The creator's answer for one source.
struct EntitySpawnDecision {
  BaseContainer* source = nullptr;  // the source to make the entity from
  bool create = false;
  bool descend = false;
};

class EntitySpawnHandler {
 public:
  virtual ~EntitySpawnHandler() = default;

  // `found_entity_source`: an owning or instance-root entity source exists;
  // `is_instance_root`: none owns the source, which is its own instance
  // root; `not_own_instance`: none owns it and its instance link is not
  // itself.
  virtual void Decide(EntitySpawnDecision& out, BaseContainer* source, BaseContainer* owning_source,
                      bool found_entity_source, bool is_instance_root, bool not_own_instance) = 0;
  virtual void OnEntityCreated(BaseContainer* source, Entity* entity) {}

  EntityFactory* factory = nullptr;
  // The new entities whose masks ask for INIT, for the caller's InitEntities.
  GenericArray<Entity*> init_entities;
  // Give entities made from the sources themselves fresh IDs.
  bool fresh_ids = false;
};

// Takes the new entities while the world defers their initialisation.
class EntityDeferredInit {
 public:
  virtual ~EntityDeferredInit() = default;
  virtual void Add(Entity* entity) = 0;
};

// Told of InitEntities' progress.
class EntityInitProgress {
 public:
  virtual ~EntityInitProgress() = default;
  virtual void SetProgress(float fraction) = 0;
  virtual void Refresh() = 0;
};

}  // namespace tsr
