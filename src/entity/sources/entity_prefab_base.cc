/*
 * Accounts for a prefab base's memory and counts down its users.
 */
#include "entity/sources/entity_prefab_base.h"

#include "system/memory/small_block_allocator.h"

namespace tsr {

int32_t g_entity_prefab_type_index = -1;

static_assert(sizeof(EntityPrefabBase) <= ISmallBlockAllocator::kMaxBlockSize);

EntityPrefabBase::EntityPrefabBase(BaseClass* source_class, const ResourceName& name)
    : EntitySource(source_class, name) {}

uint64_t EntityPrefabBase::GetMemorySize() const {
  return sizeof(EntityPrefabBase) + 16ull * GetValues().Count();
}

void EntityPrefabBase::ReleaseUser() {
  // fetch_sub returns the count before the decrement: going from 2 to 1 keeps the pointer, going
  // from 1 to 0 clears it.
  if (users.fetch_sub(1, std::memory_order_acq_rel) == 1) prefabData = nullptr;
}

}  // namespace tsr
