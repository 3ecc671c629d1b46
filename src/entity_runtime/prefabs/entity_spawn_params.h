#pragma once
// EntitySpawnParams: what making one entity is given: the world, the entity
// source, the parent (null for a root), the ID and the two transforms.

#include <cstdint>

namespace tsr {

class Entity;
class EntitySource;
class EntityWorld;
struct EntityTransform;

struct EntitySpawnParams {
  EntityWorld* world = nullptr;
  EntitySource* source = nullptr;
  Entity* parent = nullptr;
  uint64_t id = 0;
  const EntityTransform* world_transform = nullptr;
  const EntityTransform* local_transform = nullptr;
};

}  // namespace tsr
