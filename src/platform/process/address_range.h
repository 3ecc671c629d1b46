#pragma once
// A contiguous range of address space reserved up front: its pages are committed by the system
// on first touch, so a large range costs only what is written, and nothing in it ever moves.

#include <cstddef>

namespace tsr::platform {

// `bytes` of zeroed, readable and writable address space, or null when the system refuses.
void* ReserveAddressRange(size_t bytes);
// Returns a range of ReserveAddressRange; null does nothing.
void ReleaseAddressRange(void* range, size_t bytes);

}  // namespace tsr::platform
