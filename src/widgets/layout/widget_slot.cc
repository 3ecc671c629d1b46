/*
 * Takes slot memory from the small block allocator; a size above its largest block or a failed
 * allocation throws std::bad_alloc, so new does not return null.
 */
#include "widgets/layout/widget_slot.h"

#include <new>

#include "system/memory/small_block_allocator.h"

namespace tsr {

void* WidgetSlot::operator new(size_t size) {
  void* block = size <= ISmallBlockAllocator::kMaxBlockSize
                    ? GlobalAllocator->Alloc(static_cast<uint32_t>(size))
                    : nullptr;
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void WidgetSlot::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

}  // namespace tsr
