#pragma once
// Containers that descriptors make come from the engine heap by hand, so that
// an exhausted heap gives null instead of throwing; their deleting destructor
// frees the block the same way.

#include <new>
#include <utility>

#include "reflection/containers/base_container.h"
#include "system/core/ref_count.h"
#include "system/memory/memory.h"

namespace tsr {

template <class Container, class... Args>
RefPtr<BaseContainer> NewContainer(Args&&... args) {
  void* block = MemAlloc(sizeof(Container));
  if (block == nullptr) return nullptr;
  return RefPtr<BaseContainer>(::new (block) Container(std::forward<Args>(args)...));
}

}  // namespace tsr
