/*
 * Sums the local sources picked out by a bit mask, adds the global wind and splits the result into
 * a speed and a direction. Bits in the mask are indices into the source array, so a mask goes
 * stale once the sources are rewritten. The one-point and four-point samplers take the same steps
 * in the same order, with branches on the point turned into lane masks in the second; a change to
 * one belongs in the other too. Nothing here writes to the world's wind data.
 */
#include "visual/particles/scene/wind.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "system/geometry/intersect.h"

namespace tsr {
namespace {

// The sources of `mask` in order; bits past the array are ignored.
template <class Visit>
void ForEachSource(const WorldWind& wind, uint32_t mask, Visit visit) {
  // Visited bits are cleared so that the loop ends with the last one set: mask 5 visits sources 0
  // and 2 and stops. The bound on i also keeps the shift below 32. The source count is not
  // consulted, only the mask.
  for (uint32_t i = 0; mask != 0 && i < kMaxWindSources; ++i) {
    const uint32_t bit = 1u << i;
    if ((mask & bit) != 0) {
      mask &= ~bit;
      visit(wind.sources[i]);
    }
  }
}

// Falls from full speed at the centre to 0 at the radius, cubed unless linear fall-off is set. At
// half the radius a speed of 8 gives 4 when linear and 8 * 0.125 = 1 when cubed. The flags are
// or'ed, so caller or source can switch an option on but neither can switch it off for the other.
float SourceStrength(const WindSource& source, uint32_t flags, float dist) {
  const uint32_t all = flags | source.flags;
  float f = std::max(0.0f, 1.0f - dist * source.invRadius);
  if ((all & kWindLinearFalloff) == 0) {
    f = f * f * f;
  }
  return f * ((all & kWind3D) != 0 ? source.speed3D : source.speed);
}

// The estimate of 1 / x, unrefined; 0 for 0, so that a point at a source's centre gets no
// radial push instead of 0 x infinity.
float ReciprocalEstimate(float x) {
  return x > 0.0f ? _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))) : 0.0f;
}

// Taylor coefficients, highest first: sin's (-1)^k / (2k+1)!, cos's (-1)^k / (2k)!, k = 11 .. 0.
struct SinCosCoefficients {
  float sin[12];
  float cos[12];
};
constexpr SinCosCoefficients MakeSinCosCoefficients() {
  SinCosCoefficients out{};
  for (int k = 0; k < 12; ++k) {
    // Holds (2k)!, and multiplying by 2k + 1 makes it (2k+1)! for the sine. For k = 1 that is 2
    // and 6, so index 10 gets -1/2 and -1/6. It is a double because 22! does not fit a 64-bit
    // integer.
    double factorial = 1.0;
    for (int j = 1; j <= 2 * k; ++j) {
      factorial *= j;
    }
    const double sign = (k % 2) == 0 ? 1.0 : -1.0;
    out.cos[11 - k] = static_cast<float>(sign / factorial);
    out.sin[11 - k] = static_cast<float>(sign / (factorial * (2 * k + 1)));
  }
  return out;
}
constexpr SinCosCoefficients kSinCos = MakeSinCosCoefficients();

// Sine and cosine of four angles: reduced to the nearest period, then odd and even polynomials
// of degree 23 and 22, exact to float precision on [-pi, pi].
void SinCos4(__m128 a, __m128& sin_out, __m128& cos_out) {
  // The conversion rounds to nearest in the default rounding mode, which centres the remainder on
  // 0: an angle of 7 is 1.11 periods, rounds to 1 and leaves 0.717. The period count has to fit an
  // int32.
  const __m128 periods =
      _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(a, _mm_set1_ps(1.0f / kTwoPi))));
  const __m128 x = _mm_sub_ps(a, _mm_mul_ps(periods, _mm_set1_ps(kTwoPi)));
  const __m128 x2 = _mm_mul_ps(x, x);
  __m128 s = _mm_setzero_ps();
  __m128 c = _mm_setzero_ps();
  // Horner's scheme in x squared, which is why the coefficients are stored highest first; the
  // sine's remaining odd factor x is multiplied in after the loop.
  for (int i = 0; i < 12; ++i) {
    s = _mm_add_ps(_mm_mul_ps(s, x2), _mm_set1_ps(kSinCos.sin[i]));
    c = _mm_add_ps(_mm_mul_ps(c, x2), _mm_set1_ps(kSinCos.cos[i]));
  }
  sin_out = _mm_mul_ps(s, x);
  cos_out = c;
}

}  // namespace

uint32_t CollectWindSources(const WorldWind& wind, const Aabb& box) {
  uint32_t mask = 0;
  // Clamped so that neither the array index nor the shift below can pass 31.
  const uint32_t count = std::min(wind.sourceCount, kMaxWindSources);
  for (uint32_t i = 0; i < count; ++i) {
    const WindSource& source = wind.sources[i];
    if (IntersectSphereAabb(source.position, source.radiusSq, box.min, box.max)) {
      mask |= 1u << i;
    }
  }
  return mask;
}

void GetGlobalWind(const WorldWind& wind, GlobalWind& out) {
  out.dirX = wind.globalDirX;
  out.dirY = wind.globalDirY;
  out.speed = wind.globalSpeed;
  out.gustFrequency = 0.0f;
  out.gustAmplitude = 0.0f;
}

// Winds are added as vectors and split into speed and direction only at the end, so opposing
// sources cancel instead of adding up their speeds.
float SampleWind(const WorldWind& wind, uint32_t mask, const Vector3& point,
                 const GlobalWind& global, float time, Vector3& direction, uint32_t flags) {
  Vector3 sum{};
  bool vertical = false;
  ForEachSource(wind, mask, [&](const WindSource& source) {
    // A visited source raises the vertical flag whether or not the point is in reach, as it
    // does for all four lanes of the four-wide form.
    if (((flags | source.flags) & kWindVertical) != 0) {
      vertical = true;
    }
    const Vector3 d = point - source.position;
    const float dist_sq = LengthSq(d);
    // Compares squares, so points out of reach are dropped before the square root.
    if (dist_sq * source.invRadiusSq > 1.0f) {
      return;
    }
    const float dist = std::sqrt(dist_sq);
    const float strength = SourceStrength(source, flags, dist);
    const Vector3 radial = d * ReciprocalEstimate(dist);
    switch (source.type) {
      case kWindPoint:
        sum = sum + radial * strength;
        break;
      case kWindCone: {
        const float c = Dot(radial, source.direction);
        // c is the cosine between the radial and the cone's direction, provided that direction is
        // unit length. (2 - c) * c eases from 0 at c = 0 to 1 at c = 1. With scale 2 and bias -1,
        // c = 1 gives 1, c = 0.5 gives 0.5, and c = 0 gives -1, which is clamped to 0 so that the
        // wind never blows back towards the centre.
        const float m = std::max(0.0f, (2.0f - c) * c * source.coneScale + source.coneBias);
        sum = sum + radial * (m * strength);
        break;
      }
      case kWindDirectional:
        sum = sum + source.direction * strength;
        break;
      default:
        break;
    }
  });

  const float wx = global.dirX * global.speed + sum.x;
  const float wy = global.dirY * global.speed + sum.y;
  // The 3D form returns before the gust code, so time and the gust fields have no effect on it. A
  // length below FLT_MIN counts as calm, which keeps 1 / length finite.
  if ((flags & kWind3D) != 0) {
    Vector3 w{wx, wy, vertical ? sum.z : 0.0f};
    const float length = std::sqrt(LengthSq(w));
    if (length < FLT_MIN) {
      direction = {};
      return 0.0f;
    }
    direction = w * (1.0f / length);
    return length;
  }
  const float s = std::sqrt(wx * wx + wy * wy);
  // Below 0.001 the direction is zero, yet the small speed is still returned.
  const float nx = s > 0.001f ? wx / s : 0.0f;
  const float ny = s > 0.001f ? wy / s : 0.0f;
  // Counted in turns: points whose x + y differ by 100 are one full gust cycle apart. At time 2,
  // frequency 0.25 and x + y = 50 the angle is 0.5 + 0.5 = 1 turn.
  const float phase = (flags & kWindNoGustPhase) != 0 ? 0.0f : (point.x + point.y) * 0.01f;
  const float a = (time * global.gustFrequency + phase) * kTwoPi;
  const float ca = std::cos(a);
  const float sa = std::sin(a);
  direction = {nx * ca + ny * sa * global.gustAmplitude, ny * ca - nx * sa * global.gustAmplitude,
               0.0f};
  return s;
}

// Tests on flags and source type stay ordinary branches because the four lanes share them; tests
// on distance or speed differ by lane and become masks.
void SampleWind4(const WorldWind& wind, __m128& speeds, uint32_t mask, __m128 px, __m128 py,
                 __m128 pz, const GlobalWind& global, float time, __m128 direction[3],
                 uint32_t flags) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  __m128 sx = zero;
  __m128 sy = zero;
  __m128 sz = zero;
  bool vertical = false;
  ForEachSource(wind, mask, [&](const WindSource& source) {
    const __m128 dx = _mm_sub_ps(px, _mm_set1_ps(source.position.x));
    const __m128 dy = _mm_sub_ps(py, _mm_set1_ps(source.position.y));
    const __m128 dz = _mm_sub_ps(pz, _mm_set1_ps(source.position.z));
    const __m128 dist_sq =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 inside = _mm_cmple_ps(_mm_mul_ps(dist_sq, _mm_set1_ps(source.invRadiusSq)), one);
    const __m128 dist = _mm_sqrt_ps(dist_sq);
    const uint32_t all = flags | source.flags;
    if ((all & kWindVertical) != 0) {
      vertical = true;
    }
    __m128 f = _mm_max_ps(zero, _mm_sub_ps(one, _mm_mul_ps(dist, _mm_set1_ps(source.invRadius))));
    if ((all & kWindLinearFalloff) == 0) {
      f = _mm_mul_ps(_mm_mul_ps(f, f), f);
    }
    const __m128 strength = _mm_and_ps(
        inside, _mm_mul_ps(f, _mm_set1_ps((all & kWind3D) != 0 ? source.speed3D : source.speed)));
    // Lanes at the centre get no radial push (see ReciprocalEstimate).
    const __m128 inv_dist = _mm_and_ps(_mm_cmpgt_ps(dist, zero), _mm_rcp_ps(dist));
    __m128 cx;
    __m128 cy;
    __m128 cz;
    if (source.type == kWindDirectional) {
      cx = _mm_mul_ps(_mm_set1_ps(source.direction.x), strength);
      cy = _mm_mul_ps(_mm_set1_ps(source.direction.y), strength);
      cz = _mm_mul_ps(_mm_set1_ps(source.direction.z), strength);
    } else if (source.type == kWindPoint || source.type == kWindCone) {
      const __m128 rx = _mm_mul_ps(dx, inv_dist);
      const __m128 ry = _mm_mul_ps(dy, inv_dist);
      const __m128 rz = _mm_mul_ps(dz, inv_dist);
      __m128 m = strength;
      if (source.type == kWindCone) {
        const __m128 c = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, _mm_set1_ps(source.direction.x)),
                                               _mm_mul_ps(ry, _mm_set1_ps(source.direction.y))),
                                    _mm_mul_ps(rz, _mm_set1_ps(source.direction.z)));
        const __m128 shape = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(2.0f), c), c),
                                                   _mm_set1_ps(source.coneScale)),
                                        _mm_set1_ps(source.coneBias));
        m = _mm_mul_ps(_mm_max_ps(zero, shape), strength);
      }
      cx = _mm_mul_ps(rx, m);
      cy = _mm_mul_ps(ry, m);
      cz = _mm_mul_ps(rz, m);
    } else {
      // The vertical flag has already been raised by this point, just as in the one-point form.
      return;
    }
    sx = _mm_add_ps(sx, cx);
    sy = _mm_add_ps(sy, cy);
    sz = _mm_add_ps(sz, cz);
  });

  const __m128 wx = _mm_add_ps(_mm_set1_ps(global.dirX * global.speed), sx);
  const __m128 wy = _mm_add_ps(_mm_set1_ps(global.dirY * global.speed), sy);
  if ((flags & kWind3D) != 0) {
    const __m128 wz = vertical ? sz : zero;
    const __m128 length = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(wx, wx), _mm_mul_ps(wy, wy)), _mm_mul_ps(wz, wz)));
    // Lanes too short to normalise get zero speed and direction through the mask. The reciprocal
    // is the unrefined estimate here, so directions differ from the one-point form's in the low
    // bits.
    const __m128 usable = _mm_cmpge_ps(length, _mm_set1_ps(FLT_MIN));
    const __m128 inv = _mm_and_ps(usable, _mm_rcp_ps(length));
    speeds = _mm_and_ps(usable, length);
    direction[0] = _mm_mul_ps(wx, inv);
    direction[1] = _mm_mul_ps(wy, inv);
    direction[2] = _mm_mul_ps(wz, inv);
    return;
  }
  const __m128 s = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(wx, wx), _mm_mul_ps(wy, wy)));
  const __m128 normal = _mm_cmpgt_ps(s, _mm_set1_ps(0.001f));
  // A lane with no wind divides 0 by 0; the mask turns that NaN into 0.
  const __m128 nx = _mm_and_ps(normal, _mm_div_ps(wx, s));
  const __m128 ny = _mm_and_ps(normal, _mm_div_ps(wy, s));
  const __m128 phase =
      (flags & kWindNoGustPhase) != 0 ? zero : _mm_mul_ps(_mm_add_ps(px, py), _mm_set1_ps(0.01f));
  const __m128 a =
      _mm_mul_ps(_mm_add_ps(_mm_set1_ps(time * global.gustFrequency), phase), _mm_set1_ps(kTwoPi));
  __m128 sa;
  __m128 ca;
  SinCos4(a, sa, ca);
  // The gust amplitude scales the sine term, as the one-point form does: with no gusts the
  // direction is the wind's own.
  const __m128 amplitude = _mm_set1_ps(global.gustAmplitude);
  direction[0] = _mm_add_ps(_mm_mul_ps(nx, ca), _mm_mul_ps(_mm_mul_ps(ny, sa), amplitude));
  direction[1] = _mm_sub_ps(_mm_mul_ps(ny, ca), _mm_mul_ps(_mm_mul_ps(nx, sa), amplitude));
  direction[2] = zero;
  speeds = s;
}

}  // namespace tsr
