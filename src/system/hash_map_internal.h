#pragma once
// Capacity arithmetic of HashMap, kept apart from its public header.

#include <cstdint>

namespace tsr::hash_map_internal {

inline constexpr uint32_t kMinCapacity = 16;

inline constexpr uint32_t PowerOfTwoAtLeast(uint64_t n) {
  uint64_t capacity = kMinCapacity;
  while (capacity < n) capacity *= 2;
  return static_cast<uint32_t>(capacity);
}

// A rebuild target: a power of two of at least 16 that leaves a free slot beside every entry,
// so no probe can run without meeting an empty slot.
inline constexpr uint32_t FittingCapacity(uint32_t requested, uint32_t live) {
  uint32_t capacity = PowerOfTwoAtLeast(requested);
  while (capacity <= live) capacity *= 2;
  return capacity;
}

// The size a copy of `live` entries asks for: a power of two >= max(16, trunc(live * 1.3)).
inline constexpr uint32_t CopyCapacity(uint32_t live) {
  return PowerOfTwoAtLeast(uint64_t{live} * 13 / 10);
}

}  // namespace tsr::hash_map_internal
