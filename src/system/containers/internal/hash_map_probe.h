#pragma once
// Capacity arithmetic of HashMap, kept apart from its public header.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tsr::hash_map_internal {

// Sixteen control bytes seen at once, as bit masks (bit n for byte n). Probing by groups gives
// the same answers as probing slot by slot; it only saves the per-slot branches.
#if defined(__SSE2__)
inline constexpr uint32_t kGroupWidth = 16;

struct Group {
  explicit Group(const uint8_t* control)
      : bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(control))) {}
  uint32_t Match(uint8_t tag) const {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(tag)))));
  }
  uint32_t Empty() const { return Match(0x80); }
  // Empty or deleted: the top bit is set.
  uint32_t Free() const { return static_cast<uint32_t>(_mm_movemask_epi8(bytes)); }

  __m128i bytes;
};
#else
inline constexpr uint32_t kGroupWidth = 0;  // slot by slot only
#endif

// The bits below the lowest set bit of `mask`; all bits when it has none.
inline uint32_t BitsBeforeFirst(uint32_t mask) {
  return mask ? (mask & (0u - mask)) - 1 : ~0u;
}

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
