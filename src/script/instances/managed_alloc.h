#pragma once
// Memory for engine objects that live as script instances: taken from the main script VM's
// allocator while a VM exists, else from the engine heap. Each block remembers where it came
// from, so it goes back there even when the VM came or went in between.

#include <cstdint>

namespace tsr {

// 16-byte aligned; never null (the engine heap's rule on failure applies).
void* ManagedAlloc(uint64_t bytes);
// Gives a block of ManagedAlloc back; null does nothing.
void ManagedFree(void* block);

}  // namespace tsr
