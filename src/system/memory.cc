/*
 * Forwards the engine heap calls straight to the C library's allocator and keeps no counts, so
 * both figures read zero.
 */
#include "system/memory.h"

#include <cstdlib>

namespace tsr {

// Placeholder until the counted heap lands.
void* MemAlloc(uint64_t size) { return std::malloc(size ? size : 1); }
void MemFree(void* block) { std::free(block); }
void* MemRealloc(void* block, uint64_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}
void* MemAllocAligned(uint64_t size, uint32_t alignment) {
  // aligned_alloc expects a multiple of the alignment: 100 bytes at 16 become 112.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void MemFreeAligned(void* block) { std::free(block); }
int64_t GetHeapBlockCount() { return 0; }
int64_t GetHeapByteCount() { return 0; }

}  // namespace tsr
