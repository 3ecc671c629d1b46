/*
 * Grows and frees the pointer array behind an attribute list.
 */
#include "script/types/attribute_list.h"

#include "system/memory/memory.h"

namespace tsr {

void AttributeList::Push(Variable* attribute) {
  if (count == capacity) {
    // From empty, the capacity goes 0, 4, 9, 19, so repeated pushes seldom reallocate.
    const uint32_t grown = capacity + 1 >= 4 ? capacity * 2 + 1 : capacity + 4;
    items = static_cast<Variable**>(MemRealloc(items, uint64_t{grown} * sizeof(Variable*)));
    capacity = grown;
  }
  items[count++] = attribute;
}

void AttributeList::Free() {
  MemFree(items);
  items = nullptr;
  capacity = 0;
  count = 0;
}

}  // namespace tsr
