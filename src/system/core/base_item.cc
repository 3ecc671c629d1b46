/*
 * Backs new and delete of typed items with the engine heap.
 */
#include "system/core/base_item.h"

#include <new>

#include "system/memory/memory.h"

namespace tsr {

void* BaseItem::operator new(size_t size) {
  void* block = MemAlloc(size);
  // A new-expression would construct at null unchecked, so failure must throw.
  if (!block) throw std::bad_alloc();
  return block;
}

void BaseItem::operator delete(void* block) {
  MemFree(block);
}

}  // namespace tsr
