#pragma once
// Ranges of counted pointers moved and released in bulk, and the array that holds them. A move
// hands each pointer over as it is (no count changes); a release drops one count per pointer.

#include <cstdint>
#include <new>
#include <utility>

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"

namespace tsr {

// An array of counted pointers. Reallocate(n) moves the pointers into a block of exactly n
// slots without touching a count, releases the pointers that no longer fit, and frees the old
// block.
template <class T>
using RefPointerArray = GenericArray<RefPtr<T>>;

// Slot i of `destination` takes the pointer of slot i of `source`, which becomes null. The
// destination slots hold nothing (null holders or raw storage): nothing in them is released.
template <class T>
void MoveRefPointers(RefPtr<T>* source, RefPtr<T>* destination, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    ::new (static_cast<void*>(destination + i)) RefPtr<T>(std::move(source[i]));
  }
}

// Drops one count of every non-null pointer (the last one deletes its object) and leaves every
// slot null.
template <class T>
void ReleaseRefPointers(RefPtr<T>* range, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) range[i].Release();
}

}  // namespace tsr
