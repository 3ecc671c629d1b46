/*
 * Checks the coefficients ChannelMatrix gives for pairs of channel counts, how matrices blend, and
 * that a move hands over the storage.
 */
#include "audio/dsp/channel_matrix.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace tsr {
namespace {

// The square root of one half as a float. It is compared for exact equality, so its last digits
// matter.
constexpr float kC = 0.70710677f;

TEST(ChannelMatrixTest, DefaultLayouts) {
  const struct {
    uint32_t s, d;
    // Keyed by destination * sources + source. For 2 to 6 channels, index 11 = 5 * 2 + 1 feeds
    // source 1 to destination 5. An empty map expects silence from every coefficient.
    std::map<uint32_t, float> set;  // every other coefficient is 0
  } cases[] = {
      {2, 6, {{0, 1}, {3, 1}, {8, 1}, {11, 1}, {4, kC}, {5, kC}}},
      {6, 2, {{0, 1}, {7, 1}, {2, kC}, {4, kC}, {8, kC}, {11, kC}}},
      {1, 7, {}},
      {2, 7, {}},
      {3, 3, {{0, 1}, {4, 1}, {8, 1}}},
      {1, 2, {{0, kC}, {1, kC}}},
      {2, 1, {{0, 0.5f}, {1, 0.5f}}},
      {1, 8, {{0, 1}, {1, 1}, {2, 1}, {4, 1}, {5, 1}, {6, 0.5f}, {7, 0.5f}}},
      {4, 6, {{0, 1}, {5, 1}, {18, 1}, {23, 1}}},
      {6, 1, {{0, kC}, {1, kC}, {2, 1}, {4, 0.5f}, {5, 0.5f}}},
      {8, 4, {{0, 1}, {9, 1}, {20, 1}, {29, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << "x" << c.d);
    const ChannelMatrix m = ChannelMatrix::Create(c.s, c.d);
    ASSERT_EQ(m.sources(), c.s);
    ASSERT_EQ(m.destinations(), c.d);
    float sum = 0.0f;
    for (uint32_t i = 0; i < c.s * c.d; ++i) {
      const auto it = c.set.find(i);
      EXPECT_EQ(m.at(i), it == c.set.end() ? 0.0f : it->second) << i;
      sum += m.at(i);
    }
    EXPECT_FLOAT_EQ(m.sum(), sum);
  }
  // Four coefficients of 1 and two of 0.7071068.
  EXPECT_FLOAT_EQ(ChannelMatrix::Create(2, 6).sum(), 5.4142137f);
  const ChannelMatrix wide = ChannelMatrix::Create(10, 12);
  // For 10 to 12 channels the weight is spread evenly, so the 120 coefficients add up to 1.
  for (uint32_t i = 0; i < 120; ++i) EXPECT_EQ(wide.at(i), 1.0f / 120.0f);
}

TEST(ChannelMatrixTest, MonoCollapsedAndBlends) {
  const ChannelMatrix mono = ChannelMatrix::MonoCollapsed(2, 2);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(mono.at(i), 0.35355339f);

  ChannelMatrix m = ChannelMatrix::Create(2, 2);
  // Weight 0 keeps the matrix and weight 1 replaces it, even after the half blend in between.
  m.Blend(mono, 0.0f);
  EXPECT_EQ(m.at(0), 1.0f);
  EXPECT_EQ(m.at(1), 0.0f);
  m.Blend(mono, 0.5f);
  EXPECT_FLOAT_EQ(m.at(0), 0.5f + 0.5f * 0.35355339f);
  m.Blend(mono, 1.0f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.at(i), 0.35355339f);

  ChannelMatrix six = ChannelMatrix::Create(2, 6);
  // The other matrix has 8 coefficients against 12 here; such a blend leaves the target as it was,
  // even at weight 1.
  six.Blend(ChannelMatrix::Create(2, 4), 1.0f);
  EXPECT_EQ(six.at(4), kC);
  EXPECT_EQ(six.at(0), 1.0f);
}

TEST(ChannelMatrixTest, MovingTakesTheCoefficients) {
  ChannelMatrix a = ChannelMatrix::Create(2, 6);
  // Taken before the move: finding the same address in b shows that nothing was copied.
  const float* block = a.coefficients();
  ChannelMatrix b = std::move(a);
  EXPECT_EQ(b.coefficients(), block);
  EXPECT_EQ(b.size(), 12u);
  EXPECT_EQ(a.coefficients(), nullptr);  // NOLINT: the moved-from state is specified
  EXPECT_EQ(a.size(), 0u);
}

}  // namespace
}  // namespace tsr
