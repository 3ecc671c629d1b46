#include "visual/model/index_check.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tsr {
namespace {

// Any index above `top` marks `above`: the compiler keeps this loop free of branches.
bool ScalarAllAtMost(const uint16_t* indices, size_t count, uint16_t top) {
  uint32_t above = 0;
  for (size_t i = 0; i < count; ++i) above |= indices[i] > top ? 1u : 0u;
  return above == 0;
}

#if defined(__SSE2__)
// Saturating subtraction of `top` leaves a nonzero lane exactly where an index is above it;
// the lanes are ORed together, 32 indices a step, and tested once at the end.
bool AllAtMost(const uint16_t* indices, size_t count, uint16_t top) {
  const __m128i tops = _mm_set1_epi16(static_cast<int16_t>(top));
  __m128i above = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const auto* at = reinterpret_cast<const __m128i*>(indices + i);
    const __m128i a = _mm_subs_epu16(_mm_loadu_si128(at), tops);
    const __m128i b = _mm_subs_epu16(_mm_loadu_si128(at + 1), tops);
    const __m128i c = _mm_subs_epu16(_mm_loadu_si128(at + 2), tops);
    const __m128i d = _mm_subs_epu16(_mm_loadu_si128(at + 3), tops);
    above = _mm_or_si128(above, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
  }
  const bool vector_part_ok =
      _mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) == 0xFFFF;
  return vector_part_ok && ScalarAllAtMost(indices + i, count - i, top);
}
#else
bool AllAtMost(const uint16_t* indices, size_t count, uint16_t top) {
  return ScalarAllAtMost(indices, count, top);
}
#endif

}  // namespace

bool AllIndicesBelow(const uint16_t* indices, size_t count, uint32_t limit) {
  if (count == 0 || limit > UINT16_MAX) return true;
  if (limit == 0) return false;
  return AllAtMost(indices, count, static_cast<uint16_t>(limit - 1));
}

}  // namespace tsr
