#pragma once
// Vector lanes for the draw context's writers: each lane's sum, product, quotient or square
// root is the IEEE result that the scalar operation gives, so a writer working four values at
// once keeps every bit of the one-value formula.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "platform/widget_render.h"

namespace tsr::lanes {

typedef double Double2 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* from) {
  Float4 value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

inline void Store4(float* to, const Float4& value) {
  std::memcpy(to, &value, sizeof value);
}

// sqrtps and sqrtpd round each lane as sqrtf and sqrt round one value.
inline Float4 Sqrt4(const Float4& value) {
  return _mm_sqrt_ps(value);
}
inline Double2 Sqrt2(const Double2& value) {
  return _mm_sqrt_pd(value);
}

// A vertex is stored as two 16-byte halves with two wide writes: built field by field in
// memory it would be read back through partial stores, which stalls the writers' loops.
inline void StoreHalves(WidgetVertex* to, const Float4& low, const Float4& high) {
  auto* bytes = reinterpret_cast<unsigned char*>(to);
  std::memcpy(bytes, &low, sizeof low);
  std::memcpy(bytes + sizeof low, &high, sizeof high);
}

inline bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace tsr::lanes
