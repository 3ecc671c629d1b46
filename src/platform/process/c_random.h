#pragma once
// The C runtime's small random generator, as the engine's numbers assume it: one process-wide
// 32-bit state stepped as state * 214013 + 2531011, each draw its bits 16 to 30 (0 to 32767).
// The C library's own rand differs between platforms, so it is never used for these numbers.

#include <cstdint>

namespace tsr {

inline constexpr int32_t kCRandMax = 0x7FFF;

// The next draw, 0 to kCRandMax.
int32_t CRand();
// Restarts the sequence; the state before any call is 1.
void CSRand(uint32_t seed);

}  // namespace tsr
