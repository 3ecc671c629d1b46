#pragma once
// The engine heap: counted blocks over the process heap, with optional heap
// validation and out-of-memory handling that lets a failing allocation retry.

#include <cstddef>
#include <cstdint>

namespace tsr {

void* MemAlloc(uint64_t size);
void MemFree(void* block);
void* MemRealloc(void* block, uint64_t size);
void* MemAllocAligned(uint64_t size, uint32_t alignment);
void MemFreeAligned(void* block);

int64_t GetHeapBlockCount();
int64_t GetHeapByteCount();

}  // namespace tsr
