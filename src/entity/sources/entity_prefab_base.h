#pragma once
// EntityPrefabBase: an entity source that other sources inherit from. The
// entities made from it share one prefab data object (built from its
// component sources by the entity runtime); the base keeps a plain pointer
// to it while users exist, and remembers whether building it failed so that
// a broken prefab is not built again.

#include <atomic>
#include <cstdint>

#include "entity/sources/entity_source.h"

namespace tsr {

class EntityPrefabData;

// The prefab type's index in the resource manager; -1 until it registers
// the type.
extern int32_t g_entity_prefab_type_index;

class EntityPrefabBase : public EntitySource {
  TSR_TYPED_ITEM(EntityPrefabBase, EntitySource);

 public:
  enum BuildState : int32_t { kNotBuilt = 0, kBuilt = 1, kBuildFailed = 2 };

  EntityPrefabBase(BaseClass* source_class, const ResourceName& name);

  int32_t GetResourceTypeIndex() const override { return g_entity_prefab_type_index; }
  // Its own size and 16 bytes per value it sets.
  uint64_t GetMemorySize() const override;

  // One user fewer; the last one makes the base forget its prefab data (the
  // users held the references, the build state stays).
  void ReleaseUser();

  // The shared prefab data while users exist; not a counted reference.
  EntityPrefabData* prefabData = nullptr;
  // Entities currently made from this base.
  std::atomic<int32_t> users{0};
  int32_t buildState = kNotBuilt;
};

}  // namespace tsr
