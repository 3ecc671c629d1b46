#include "entity/sources/entity_component_source.h"

#include "system/memory/small_block_allocator.h"

namespace tsr {

// Component sources are many and small: they come from the small-block allocator.
static_assert(sizeof(EntityComponentSource) <= ISmallBlockAllocator::kMaxBlockSize);

void* EntityComponentSource::operator new(size_t size) noexcept {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void EntityComponentSource::operator delete(void* block) {
  GlobalAllocator->Free(block);
}

EntityComponentSource::EntityComponentSource(BaseClass* component_class, const ResourceName& name)
    : PropertySet(component_class, name) {}

}  // namespace tsr
