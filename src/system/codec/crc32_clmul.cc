// CRC-32 by folding 16-byte blocks with carry-less multiplication. Only these
// functions are compiled for PCLMULQDQ and SSE4.1; the caller checks cpuid
// first, so the rest of the build stays generic.

#include <immintrin.h>

#include <cstring>

#include "system/codec/crc32.h"

#define TSR_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
#define TSR_CLMUL_INLINE __attribute__((target("pclmul,sse4.1"), always_inline)) inline

namespace tsr {
namespace {

struct FoldConstant {
  uint64_t low;
  uint64_t high;
};

// Each pair moves a 128-bit remainder forward over 16, 32, 48 or 64 bytes.
constexpr FoldConstant kFold1{0xAE689191, 0xCCAA009E};
constexpr FoldConstant kFold2{0xF1DA05AA, 0x81256527};
constexpr FoldConstant kFold3{0x3DB1ECDC, 0xAF449247};
constexpr FoldConstant kFold4{0x8F352D95, 0x1D9513D7};
constexpr FoldConstant kBarrett{0xB4E5B025F7011641, 0x1DB710641};  // (mu, P)

// Folds the remainder over a last block of n mod 16 bytes (16 when 0).
constexpr FoldConstant kTail[16] = {
    {0xCCAA009E, 0x1},        {0x3F036DC2, 0x40B3A940}, {0x7555A0F1, 0x769CF239},
    {0xCACF972A, 0x5F7314FA}, {0xDB710641, 0x5D376816}, {0x1000000, 0xF4898239},
    {0x10000, 0x5FF1018A},    {0x100, 0xD329B3F},       {0x1, 0xB66B1FA6},
    {0x77073096, 0x3F036DC2}, {0x191B3141, 0x7555A0F1}, {0x1C26A37, 0xCACF972A},
    {0xB8BC6765, 0xDB710641}, {0x3D6029B0, 0x1000000},  {0xCB5CD3A5, 0x10000},
    {0xA6770BB4, 0x100},
};

constexpr uint64_t kBlock = 16;

TSR_CLMUL_INLINE __m128i Pair(FoldConstant k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

TSR_CLMUL_INLINE __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// clmul(low(v), k.low) XOR clmul(high(v), k.high).
TSR_CLMUL_INLINE __m128i Fold(__m128i v, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11));
}

TSR_CLMUL_INLINE uint32_t BarrettReduce(__m128i x) {
  const __m128i k = Pair(kBarrett);
  __m128i z = _mm_clmulepi64_si128(x, k, 0x00);            // low(x) * mu
  z = _mm_xor_si128(_mm_clmulepi64_si128(z, k, 0x10), x);  // low(z) * P
  return static_cast<uint32_t>(_mm_extract_epi32(z, 2));
}

}  // namespace

TSR_CLMUL_TARGET uint32_t Crc32UpdateClmul(uint32_t state, const void* data, uint64_t size) {
  if (size == 0) return state;
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t blocks = (size + kBlock - 1) / kBlock;
  __m128i x = _mm_cvtsi32_si128(static_cast<int>(state));

  if (blocks >= 8) {
    // Four independent lanes keep several multiplies in flight at once.
    const __m128i k4 = Pair(kFold4);
    __m128i lane0 = x;
    __m128i lane1 = _mm_setzero_si128();
    __m128i lane2 = _mm_setzero_si128();
    __m128i lane3 = _mm_setzero_si128();
    const uint64_t rounds = (blocks - 8) / 4 + 1;
    for (uint64_t r = 0; r < rounds; ++r, p += 4 * kBlock) {
      lane0 = Fold(_mm_xor_si128(lane0, Load(p)), k4);
      lane1 = Fold(_mm_xor_si128(lane1, Load(p + kBlock)), k4);
      lane2 = Fold(_mm_xor_si128(lane2, Load(p + 2 * kBlock)), k4);
      lane3 = Fold(_mm_xor_si128(lane3, Load(p + 3 * kBlock)), k4);
    }
    x = _mm_xor_si128(Fold(_mm_xor_si128(lane0, Load(p)), Pair(kFold3)),
                      Fold(_mm_xor_si128(lane1, Load(p + kBlock)), Pair(kFold2)));
    x = _mm_xor_si128(x, Fold(_mm_xor_si128(lane2, Load(p + 2 * kBlock)), Pair(kFold1)));
    x = _mm_xor_si128(x, lane3);
    p += 3 * kBlock;
    blocks -= 4 * rounds + 3;
  }

  const __m128i k1 = Pair(kFold1);
  for (; blocks > 1; --blocks, p += kBlock) x = Fold(_mm_xor_si128(x, Load(p)), k1);

  const uint64_t tail = size % kBlock;
  __m128i last;
  if (tail == 0) {
    last = Load(p);
  } else {
    // Never read past the caller's bytes.
    alignas(16) uint8_t padded[kBlock] = {};
    std::memcpy(padded, p, tail);
    last = Load(padded);
  }
  x = Fold(_mm_xor_si128(x, last), Pair(kTail[tail]));
  return BarrettReduce(x);
}

}  // namespace tsr
