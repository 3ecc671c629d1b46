/*
 * Checks 3D Perlin noise and 1D gradient noise against properties that can be worked out
 * independently: a valid permutation table, gradients picked by hash, zeros at integer points, a
 * period of 256 and bounded output. CornerSumNoise is a second evaluation in doubles that borrows
 * only the table and PerlinGrad, so those two have tests of their own. Results are compared
 * exactly where the float inputs carry no rounding, and with a small tolerance elsewhere.
 */
#include "system/math/noise.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(NoiseTest, PermutationIsTheReferenceTableTwice) {
  // A set drops duplicates, so 256 distinct values with minimum 0 and maximum 255 prove that the
  // first half holds each byte value once.
  const std::set<int32_t> values(kNoisePermutation.begin(), kNoisePermutation.begin() + 256);
  EXPECT_EQ(values.size(), 256u);
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), 255);
  EXPECT_TRUE(std::equal(kNoisePermutation.begin(), kNoisePermutation.begin() + 256,
                         kNoisePermutation.begin() + 256));
  const int32_t head[] = {151, 160, 137, 91, 90, 15};
  const int32_t tail[] = {61, 156, 180};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), kNoisePermutation.begin()));
  EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), kNoisePermutation.begin() + 253));
}

TEST(NoiseTest, GradientByHash) {
  // With x = 1, y = 2, z = 4 every signed pair sums to a distinct value.
  const float expected[16] = {3, 1, -1, -3, 5, 3, -3, -5, 6, 2, -2, -6, 3, 2, 1, -6};
  for (int32_t hash = 0; hash < 16; ++hash) {
    EXPECT_EQ(PerlinGrad(hash, 1, 2, 4), expected[hash]) << hash;
    // Adding 16 * 7 = 112 leaves the low bits alone: hash 3 becomes 115, and 115 & 15 is 3 again.
    EXPECT_EQ(PerlinGrad(hash + 16 * 7, 1, 2, 4), expected[hash]) << "only the low 4 bits count";
  }
}

TEST(NoiseTest, ZeroAtLatticePoints) {
  const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-1, -7, 255}, {256, -300, 12345}, {17, 0, -1}};
  for (const auto& p : points) {
    EXPECT_EQ(PerlinNoise3(p[0], p[1], p[2]), 0.0f) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_EQ(PerlinNoise01(p[0], p[1], p[2]), 0.5f);
  }
  for (float x : {0.0f, 1.0f, -1.0f, 37.0f, -256.0f, 100000.0f}) {
    EXPECT_EQ(GradientNoise1D(x), 0.0f) << x;
  }
}

// Points whose fractions stay exact when 256 or 512 is added.
constexpr float kSamplePoints[][3] = {{0.25f, 0.5f, 0.75f},
                                      {-0.5f, 0.25f, 0.75f},
                                      {3.125f, -7.375f, 100.8125f},
                                      {-200.625f, 13.5f, -0.0625f}};

TEST(NoiseTest, LatticeRepeatsEvery256OnEachAxis) {
  for (const auto& p : kSamplePoints) {
    const float value = PerlinNoise3(p[0], p[1], p[2]);
    // A result of zero would let the repeat checks below pass without showing anything.
    ASSERT_NE(value, 0.0f);
    EXPECT_EQ(PerlinNoise3(p[0] + 256, p[1], p[2]), value);
    // For y = -7.375 the cell is -8, and after the shift to -263.375 it is -264; both give 248
    // when masked with 255.
    EXPECT_EQ(PerlinNoise3(p[0], p[1] - 256, p[2]), value);
    EXPECT_EQ(PerlinNoise3(p[0], p[1], p[2] + 512), value);
    EXPECT_EQ(GradientNoise1D(p[0] + 256), GradientNoise1D(p[0]));
  }
  // Floor, not truncation: -0.5 lies in cell 255.
  EXPECT_EQ(PerlinNoise3(-0.5f, 0.25f, 0.75f), PerlinNoise3(255.5f, 0.25f, 0.75f));
}

// Improved noise written as the weighted sum over the eight cell corners, in doubles.
double CornerSumNoise(double x, double y, double z) {
  const auto& p = kNoisePermutation;
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255,
            Z = static_cast<int>(fz) & 255;
  x -= fx;
  y -= fy;
  z -= fz;
  auto fade = [](double t) {
    return 6 * std::pow(t, 5) - 15 * std::pow(t, 4) + 10 * std::pow(t, 3);
  };
  const double u = fade(x), v = fade(y), w = fade(z);
  double sum = 0;
  for (int c = 0; c < 8; ++c) {
    const int cx = c & 1, cy = (c >> 1) & 1, cz = c >> 2;
    // The largest index is 255 + 255 + 1 = 511, so the doubled table needs no masking between
    // lookups.
    const int hash = p[p[p[X + cx] + Y + cy] + Z + cz];
    const double weight = (cx ? u : 1 - u) * (cy ? v : 1 - v) * (cz ? w : 1 - w);
    sum += weight * PerlinGrad(hash, static_cast<float>(x - cx), static_cast<float>(y - cy),
                               static_cast<float>(z - cz));
  }
  return sum;
}

TEST(NoiseTest, MatchesTheCornerSumAndStaysInRange) {
  for (float x = -3.0f; x < 3.0f; x += 0.37f) {
    for (float y = -2.0f; y < 2.0f; y += 0.29f) {
      // The z range crosses 256, where the lattice wraps, while x and y start below zero to cover
      // negative cells.
      for (float z = 250.0f; z < 258.0f; z += 0.61f) {
        const float value = PerlinNoise3(x, y, z);
        ASSERT_NEAR(value, CornerSumNoise(x, y, z), 2e-5) << x << " " << y << " " << z;
        const float unit = PerlinNoise01(x, y, z);
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
        ASSERT_FLOAT_EQ(unit, (value + 1.0f) * 0.5f);
      }
    }
  }
}

TEST(NoiseTest, GradientNoise1DFalloff) {
  // At t = 0.5 both falloffs are 0.75^4 = 0.31640625, scaled by 32/81.
  // Cell 0: p[0] = 151 gives +8, p[1] = 160 gives +1: 0.31640625 * (1 * -0.5 + 8 * 0.5).
  EXPECT_NEAR(GradientNoise1D(0.5f), 0.4375f, 1e-6f);
  // Cell 2: p[2] = 137 gives -2, p[3] = 91 gives -4: 0.31640625 * (-4 * -0.5 + -2 * 0.5).
  EXPECT_NEAR(GradientNoise1D(2.5f), 0.125f, 1e-6f);
  // The bound follows from the numbers above: at a midpoint the scaled falloff is 0.125, and
  // opposing gradients of 8 add 4 from each side, giving 0.125 * 8 = 1.
  for (float x = -10.0f; x < 10.0f; x += 0.01f) {
    ASSERT_LE(std::fabs(GradientNoise1D(x)), 1.0f) << x;
  }
}

TEST(NoiseTest, HugeAndNonFiniteInputsAreSafe) {
  // Beyond 2^31 every float is a lattice point; the cell conversion must stay defined.
  EXPECT_EQ(PerlinNoise3(3e9f, -1e30f, 1e38f), 0.0f);
  EXPECT_EQ(GradientNoise1D(-3e9f), 0.0f);
  EXPECT_TRUE(std::isnan(PerlinNoise3(NAN, 0.5f, 0.5f)));
  EXPECT_TRUE(std::isnan(GradientNoise1D(INFINITY)));
}

}  // namespace
}  // namespace tsr
