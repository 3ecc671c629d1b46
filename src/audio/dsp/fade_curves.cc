/*
 * Turns a position on a fade curve, 0 to 1, into a gain, one value at a time or four per SSE
 * register. SelectFadeCurve maps a direction and a curve byte to a matching pair: a scalar
 * function and an instance of BlockGenerator built on the lane-wise shape of the same formula. The
 * only state is in the caller's FadeBlock: step and position must be set before the first call,
 * and a generator leaves position where the next call picks up. A formula changed in one form has
 * to be changed in the other, or a fade jumps where the two meet.
 */
#include "audio/dsp/fade_curves.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tsr {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kExpMinus10 = 4.539993e-5f;

float LinearIn(float x) {
  return x;
}
float LinearOut(float x) {
  return 1.0f - x;
}
float SquareIn(float x) {
  return x * x;
}
float SquareOut(float x) {
  return 1.0f - x * x;
}
float SmoothIn(float x) {
  return (3.0f - 2.0f * x) * x * x;
}
float SmoothOut(float x) {
  return 1.0f - (3.0f - 2.0f * x) * x * x;
}
float CosineIn(float x) {
  return 0.5f - 0.5f * std::cos(kPi * x);
}
float CosineOut(float x) {
  return 0.5f * (std::cos(kPi * x) + 1.0f);
}
// The product is exp(8x - 10 + 2), so the curve reaches 1 at x = 1 but starts at exp(-8), about
// 0.000335, not at zero.
float ExpIn(float x) {
  return std::exp(8.0f * x + 2.0f) * kExpMinus10;
}
float ExpOut(float x) {
  return 1.0f - std::exp(8.0f * x + 2.0f) * kExpMinus10;
}
float SqrtIn(float x) {
  return std::sqrt(x);
}
// This is the in curve mirrored, not one minus it: at x = 0.5 both give 0.7071, so the squares of
// the pair sum to one, not the gains. An x above 1 gives NaN.
float SqrtOut(float x) {
  return std::sqrt(1.0f - x);
}

inline __m128 One() {
  return _mm_set1_ps(1.0f);
}

// Coefficient k is (-1)^k / (2k)!, lowest power first; k = 2 is 1/24.
constexpr float kTaylor[12] = {1.0f,           -0.5f,           0.041666668f,   -0.0013888889f,
                               2.4801588e-5f,  -2.755732e-7f,   2.0876758e-9f,  -1.1470745e-11f,
                               4.7794773e-14f, -1.5619207e-16f, 4.1103176e-19f, -8.896791e-22f};

// cos(pi x) per lane by the Taylor polynomial in y^2, y = pi x reduced by whole turns.
__m128 CosineVector(__m128 x) {
  __m128 y = _mm_mul_ps(_mm_set1_ps(kPi), x);
  const __m128 two_pi = _mm_set1_ps(2.0f * kPi);
  // The series is accurate only near zero, so y must lie in [0, 2 pi) before it is squared.
  // Positions from 0 to 1 already do and skip the slow path. For x = 2.5, y is 7.854, one whole
  // turn is taken off, and 1.571 remains, whose cosine is about 0.
  const __m128 outside = _mm_or_ps(_mm_cmpge_ps(y, two_pi), _mm_cmplt_ps(y, _mm_setzero_ps()));
  if (_mm_movemask_ps(outside) != 0) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, y);
    for (float& lane : lanes) lane -= 2.0f * kPi * std::floor(lane / (2.0f * kPi));
    y = _mm_load_ps(lanes);
  }
  const __m128 y2 = _mm_mul_ps(y, y);
  __m128 sum = _mm_set1_ps(kTaylor[11]);
  // Horner's scheme from the highest coefficient down, one multiply and one add per term.
  for (int k = 10; k >= 0; --k) sum = _mm_add_ps(_mm_mul_ps(sum, y2), _mm_set1_ps(kTaylor[k]));
  return sum;
}

// exp(x) per lane, the Cephes single-precision method.
__m128 ExpVector(__m128 x) {
  // Far outside this range n + 127 would no longer fit the eight exponent bits used below.
  // _mm_max_ps returns its second operand for a NaN, so a NaN lane becomes the lower bound.
  x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-88.3762626647949f)), _mm_set1_ps(88.3762626647949f));
  // Splits exp(x) into 2^n * exp(r), with n the integer nearest to x / ln 2. For x = 10, fx is
  // 14.93, n is 14 and r is 0.296; exp(r) is 1.344, and times 16384 that gives about 22026.
  const __m128 fx = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f)), _mm_set1_ps(0.5f));
  // floor: truncate, then step down where truncation rounded up (negative values).
  __m128 n = _mm_cvtepi32_ps(_mm_cvttps_epi32(fx));
  n = _mm_sub_ps(n, _mm_and_ps(_mm_cmpgt_ps(n, fx), One()));
  // ln 2 is subtracted in two parts. The first has few significant bits, so n times it is exact
  // and the small second part restores the precision.
  x = _mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(0.693359375f)));
  x = _mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(-2.12194440e-4f)));
  const __m128 z = _mm_mul_ps(x, x);
  __m128 y = _mm_set1_ps(1.9875691500e-4f);
  y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(1.3981999507e-3f));
  y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(8.3334519073e-3f));
  y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(4.1665795894e-2f));
  y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(1.6666665459e-1f));
  y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(5.0000001201e-1f));
  y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y, z), x), One());
  // 2^n through the exponent bits.
  const __m128i bits = _mm_slli_epi32(_mm_add_epi32(_mm_cvttps_epi32(n), _mm_set1_epi32(127)), 23);
  return _mm_mul_ps(y, _mm_castsi128_ps(bits));
}

// The lane-wise shapes of the block forms: four positions in a register into four gains.
inline __m128 SmoothLanes(__m128 x) {
  return _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_add_ps(x, x)), _mm_mul_ps(x, x));
}

inline __m128 ExpCurve(__m128 x) {
  const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(8.0f), x), _mm_set1_ps(2.0f));
  return _mm_mul_ps(ExpVector(a), _mm_set1_ps(kExpMinus10));
}

// The shapes are stateless types so that each BlockGenerator instance is a plain function with its
// Apply call bound at compile time.
struct LinearInLanes {
  static __m128 Apply(__m128 x) { return x; }
};
struct LinearOutLanes {
  static __m128 Apply(__m128 x) { return _mm_sub_ps(One(), x); }
};
struct SquareInLanes {
  static __m128 Apply(__m128 x) { return _mm_mul_ps(x, x); }
};
struct SquareOutLanes {
  static __m128 Apply(__m128 x) { return _mm_sub_ps(One(), _mm_mul_ps(x, x)); }
};
struct SmoothInLanes {
  static __m128 Apply(__m128 x) { return SmoothLanes(x); }
};
struct SmoothOutLanes {
  static __m128 Apply(__m128 x) { return _mm_sub_ps(One(), SmoothLanes(x)); }
};
struct CosineInLanes {
  static __m128 Apply(__m128 x) {
    const __m128 half = _mm_set1_ps(0.5f);
    return _mm_sub_ps(One(), _mm_mul_ps(half, _mm_add_ps(CosineVector(x), One())));
  }
};
struct CosineOutLanes {
  static __m128 Apply(__m128 x) {
    return _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(CosineVector(x), One()));
  }
};
struct ExpInLanes {
  static __m128 Apply(__m128 x) { return ExpCurve(x); }
};
struct ExpOutLanes {
  static __m128 Apply(__m128 x) { return _mm_sub_ps(One(), ExpCurve(x)); }
};
struct SqrtInLanes {
  static __m128 Apply(__m128 x) { return _mm_sqrt_ps(x); }
};
struct SqrtOutLanes {
  static __m128 Apply(__m128 x) { return _mm_sqrt_ps(_mm_sub_ps(One(), x)); }
};

template <class Lanes>
void BlockGenerator(uint32_t count, const void*, FadeBlock* block) {
  // The clamp keeps the writes inside gains, whatever count the caller passes.
  count = std::min(count, kFadeBlockCapacity);
  // Aligned loads: position sits right behind the 16-byte aligned step, so reordering the fields
  // of FadeBlock could make this fault.
  __m128 position = _mm_load_ps(block->position);
  const __m128 step = _mm_load_ps(block->step);
  const __m128 one = One();
  for (uint32_t i = 0; i < count; i += 4) {
    _mm_storeu_ps(block->gains + i, Lanes::Apply(position));
    // The lane-wise minimum holds the final value once a lane reaches the end.
    position = _mm_min_ps(_mm_add_ps(position, step), one);
  }
  // Position moves by whole groups: a count of 6 writes eight gains and advances every lane by two
  // steps. A count of 0 leaves it unchanged.
  _mm_store_ps(block->position, position);
}

void FillBlock(uint32_t count, FadeBlock* block, float value) {
  count = std::min(count, kFadeBlockCapacity);
  // Rounds up to whole groups as BlockGenerator does, so 5 becomes 8. Step and position are
  // neither read nor changed.
  const uint32_t rounded = (count + 3) & ~3u;
  std::fill(block->gains, block->gains + rounded, value);
}

}  // namespace

float FadeConstantOne(float) {
  return 1.0f;
}
float FadeConstantZero(float) {
  return 0.0f;
}

void FadeBlockConstantOne(uint32_t count, const void*, FadeBlock* block) {
  FillBlock(count, block, 1.0f);
}

void FadeBlockConstantZero(uint32_t count, const void*, FadeBlock* block) {
  FillBlock(count, block, 0.0f);
}

void CosinePiLanes(const float* x, float* out) {
  _mm_storeu_ps(out, CosineVector(_mm_loadu_ps(x)));
}

void ExpLanes(const float* x, float* out) {
  _mm_storeu_ps(out, ExpVector(_mm_loadu_ps(x)));
}

FadeCurvePair SelectFadeCurve(bool fade_out, uint8_t curve) {
  // The kinds are matched as whole values, not tested as bits, so 3 takes the default: full gain
  // for a fade in, silence for a fade out.
  switch (curve) {
    case 1:
      return fade_out ? FadeCurvePair{LinearOut, BlockGenerator<LinearOutLanes>}
                      : FadeCurvePair{LinearIn, BlockGenerator<LinearInLanes>};
    case 2:
      return fade_out ? FadeCurvePair{SquareOut, BlockGenerator<SquareOutLanes>}
                      : FadeCurvePair{SquareIn, BlockGenerator<SquareInLanes>};
    case 4:
      return fade_out ? FadeCurvePair{SmoothOut, BlockGenerator<SmoothOutLanes>}
                      : FadeCurvePair{SmoothIn, BlockGenerator<SmoothInLanes>};
    case 8:
      return fade_out ? FadeCurvePair{CosineOut, BlockGenerator<CosineOutLanes>}
                      : FadeCurvePair{CosineIn, BlockGenerator<CosineInLanes>};
    case 16:
      return fade_out ? FadeCurvePair{ExpOut, BlockGenerator<ExpOutLanes>}
                      : FadeCurvePair{ExpIn, BlockGenerator<ExpInLanes>};
    case 32:
      return fade_out ? FadeCurvePair{SqrtOut, BlockGenerator<SqrtOutLanes>}
                      : FadeCurvePair{SqrtIn, BlockGenerator<SqrtInLanes>};
    default:
      return fade_out ? FadeCurvePair{FadeConstantZero, FadeBlockConstantZero}
                      : FadeCurvePair{FadeConstantOne, FadeBlockConstantOne};
  }
}

}  // namespace tsr
