#pragma once
// EntityComponentSource: the description of one component inside an entity
// source (an element of its components array). Its class is the component's
// class descriptor, which makes it.

#include <cstddef>

#include "reflection/classes/base_class.h"
#include "reflection/containers/property_set.h"
#include "system/core/base_item.h"
#include "system/resources/resource_name.h"

namespace tsr {

class EntityComponentSource : public PropertySet {
  TSR_TYPED_ITEM(EntityComponentSource, PropertySet);

 public:
  EntityComponentSource(BaseClass* component_class, const ResourceName& name);

  // Made in numbers with their entity sources: small-block allocator.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);
};

}  // namespace tsr
