#pragma once
// The process heap: the thread-safe general-purpose heap that the engine heap
// counts its blocks on. Over the C library's malloc family.

#include <cstddef>
#include <cstdint>

namespace tsr::platform {

// A block of at least `size` bytes, or null when the heap cannot give one.
void* HeapAlloc(uint64_t size);

// Frees a block of HeapAlloc or HeapReAlloc; null does nothing.
void HeapFree(void* block);

// Resizes a non-null block, keeping its contents up to the
// smaller size. Null on failure, and the given block then stays valid.
void* HeapReAlloc(void* block, uint64_t size);

// The size the heap holds for the block (at least the size asked for).
uint64_t HeapSize(const void* block);

// Whether the heap's structures are sound. The C library has no validator, so
// this always reports a valid heap.
bool HeapValidate();

// Tests make allocations fail through this hook: when one is installed,
// HeapAlloc and HeapReAlloc ask it first and fail without touching the heap
// when it answers true. Without a hook the heap behaves as usual.
using HeapFailureHook = bool (*)(uint64_t size);
void SetHeapFailureHookForTesting(HeapFailureHook hook);

}  // namespace tsr::platform
