/*
 * Gives layout containers their storage, chosen by size between the small-block allocator and the
 * general heap, and reads and writes their "Name" through the index kept in WidgetClass.
 */
#include "widgets/classes/widget_source.h"

#include <cstring>
#include <new>

#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"
#include "widgets/classes/widget_class.h"

namespace tsr {

void* WidgetSource::operator new(size_t size) {
  void* block = size <= ISmallBlockAllocator::kMaxBlockSize
                    ? GlobalAllocator->Alloc(static_cast<uint32_t>(size))
                    : MemAlloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void WidgetSource::operator delete(void* block, size_t size) {
  if (block == nullptr) return;
  // The size must pick the same branch as in operator new, or a block would go back to an
  // allocator that did not hand it out.
  if (size <= ISmallBlockAllocator::kMaxBlockSize) {
    GlobalAllocator->Free(block);
  } else {
    MemFree(block);
  }
}

const char* WidgetSource::GetName() const {
  return GetValue<VariableType::kString>(WidgetClass::name_index);
}

void WidgetSource::SetName(const char* name) {
  auto* own = GetWritableValue<VariableType::kString>(WidgetClass::name_index);
  if (own == nullptr) return;
  const char* text = name != nullptr ? name : "";
  if (own->data() == name || std::strcmp(own->c_str(), text) == 0) return;
  *own = text;
}

}  // namespace tsr
