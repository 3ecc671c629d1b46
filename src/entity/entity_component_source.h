#pragma once
// EntityComponentSource: the property container one entity component is made
// from. Its class is a component class.

#include <cstddef>

#include "reflection/base_source.h"
#include "reflection/resource_name.h"

namespace tsr {

class EntityComponentSource : public BaseSource {
  TSR_TYPED_ITEM(EntityComponentSource, BaseSource);

 public:
  using BaseSource::BaseSource;

  // Made in numbers while a world loads: the small-block allocator serves them.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);
};

}  // namespace tsr
