#include "entity/sources/entity_component_source.h"

#include "system/memory/small_block_allocator.h"

namespace tsr {

// The small-block operators live beside the component classes that make these sources.
static_assert(sizeof(EntityComponentSource) <= ISmallBlockAllocator::kMaxBlockSize);

EntityComponentSource::EntityComponentSource(BaseClass* component_class, const ResourceName& name)
    : PropertySet(component_class, name) {}

}  // namespace tsr
