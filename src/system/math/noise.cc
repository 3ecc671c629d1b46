/*
 * Computes repeatable noise from a fixed permutation table, with no mutable state. Floor splits a
 * coordinate into a lattice cell, wrapped to 0..255, and a fraction; the cell picks gradients
 * through the table and the fraction weights them. The 3D noise blends eight cube corners by faded
 * interpolation, while the 1D noise sums two gradients, each with its own falloff.
 */
#include "system/math/noise.h"

#include <array>
#include <cmath>

namespace tsr {

namespace {

constexpr int32_t kPermutation256[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// 32/81: scales the 1D falloff sum to about -1..1.
constexpr float kGradientNoise1DScale = 0.39506173f;

// 6t^5 - 15t^4 + 10t^3 has zero slope and curvature at 0 and 1, so neighbouring cells join without
// a crease. Fade(0.5) is 0.5.
float Fade(float t) {
  return ((6.0f * t - 15.0f) * t + 10.0f) * t * t * t;
}

float Lerp(float t, float a, float b) {
  return a + t * (b - a);
}

// floor(v) & 255 for an already floored v. From 2^31 on, every float is a multiple of 256, so
// the cell is 0 there; this also keeps the conversion to int defined for huge values and NaN.
int32_t LatticeCell(float floored) {
  if (!(std::fabs(floored) < 2147483648.0f)) return 0;
  // The mask wraps negatives too: cell -1 becomes 255, so the pattern runs on unbroken through
  // zero.
  return static_cast<int32_t>(static_cast<int64_t>(floored) & 255);
}

// (b & 7) + 1, negated when b & 8 is set.
float Gradient1D(int32_t b) {
  // For example, 11 gives -(3 + 1) = -4; the magnitude runs from 1 to 8 and is never zero.
  const float magnitude = static_cast<float>((b & 7) + 1);
  return (b & 8) != 0 ? -magnitude : magnitude;
}

}  // namespace

// The extern declaration in noise.h gives this constant external linkage, which constexpr alone
// would not.
constexpr std::array<int32_t, 512> kNoisePermutation = [] {
  std::array<int32_t, 512> doubled{};
  for (int i = 0; i < 512; ++i) doubled[i] = kPermutation256[i & 255];
  return doubled;
}();

float PerlinGrad(int32_t hash, float x, float y, float z) {
  // Sixteen codes cover twelve directions: 12, 13, 14 and 15 repeat 0, 9, 1 and 11.
  const int32_t h = hash & 15;
  const float u = h < 8 ? x : y;
  const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) != 0 ? -u : u) + ((h & 2) != 0 ? -v : v);
}

float PerlinNoise3(float x, float y, float z) {
  const auto& p = kNoisePermutation;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const float fz = std::floor(z);
  const int32_t X = LatticeCell(fx);
  const int32_t Y = LatticeCell(fy);
  const int32_t Z = LatticeCell(fz);
  x -= fx;
  y -= fy;
  z -= fz;
  // Table entries and cells are at most 255, so A + 1 and AA + 1 reach at most 511, the last
  // index. X + 1 may be 256, which reads entry 0 again and closes the wrap.
  const int32_t A = p[X] + Y;
  const int32_t AA = p[A] + Z;
  const int32_t AB = p[A + 1] + Z;
  const int32_t B = p[X + 1] + Y;
  const int32_t BA = p[B] + Z;
  const int32_t BB = p[B + 1] + Z;
  const float u = Fade(x);
  const float v = Fade(y);
  const float w = Fade(z);
  const float near_z =
      Lerp(v, Lerp(u, PerlinGrad(p[AA], x, y, z), PerlinGrad(p[BA], x - 1, y, z)),
           Lerp(u, PerlinGrad(p[AB], x, y - 1, z), PerlinGrad(p[BB], x - 1, y - 1, z)));
  const float far_z = Lerp(
      v, Lerp(u, PerlinGrad(p[AA + 1], x, y, z - 1), PerlinGrad(p[BA + 1], x - 1, y, z - 1)),
      Lerp(u, PerlinGrad(p[AB + 1], x, y - 1, z - 1), PerlinGrad(p[BB + 1], x - 1, y - 1, z - 1)));
  return Lerp(w, near_z, far_z);
}

float PerlinNoise01(float x, float y, float z) {
  return (PerlinNoise3(x, y, z) + 1.0f) * 0.5f;
}

float GradientNoise1D(float x) {
  const float floored = std::floor(x);
  const int32_t i = LatticeCell(floored);
  const float t = x - floored;
  const float g0 = Gradient1D(kNoisePermutation[i]);
  const float g1 = Gradient1D(kNoisePermutation[(i + 1) & 255]);
  // Each falloff is zero at the opposite lattice point, so crossing into the next cell causes no
  // jump.
  const float d0 = 1.0f - t * t;
  const float d1 = 1.0f - (t - 1.0f) * (t - 1.0f);
  const float d0_4 = (d0 * d0) * (d0 * d0);
  const float d1_4 = (d1 * d1) * (d1 * d1);
  // At t = 0.5 with g0 = 8 and g1 = -8 the sum is 8 * 0.75^4 = 2.53125, which the scale brings to
  // 1.
  return (d1_4 * g1 * (t - 1.0f) + d0_4 * g0 * t) * kGradientNoise1DScale;
}

}  // namespace tsr
