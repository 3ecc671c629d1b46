/*
 * Constructs component sources and pairs their new and delete on the global small-block allocator.
 */
#include "entity/entity_component_source.h"

#include "system/memory/small_block_allocator.h"

namespace tsr {

// Stops the build if the class outgrows the largest block its operator new can ask for.
static_assert(sizeof(EntityComponentSource) <= ISmallBlockAllocator::kMaxBlockSize);

EntityComponentSource::EntityComponentSource(BaseClass* component_class, const ResourceName& name)
    : PropertySet(component_class, name) {}

void* EntityComponentSource::operator new(size_t size) noexcept {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void EntityComponentSource::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

}  // namespace tsr
