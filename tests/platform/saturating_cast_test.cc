/*
 * Checks conversion from floating point to integers where a plain cast would be undefined: values
 * out of range go to the nearest limit and NaN goes to 0. SaturatingCast drops the fraction,
 * SaturatingRound goes to the nearest integer.
 */
#include "platform/numbers/saturating_cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tsr {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SaturatingCastTest, SignedTruncatesAndSaturates) {
  // 2147483648 is 2^31, one more than INT32_MAX, so it saturates, while -2^31 is INT32_MIN itself.
  // 2147483520 is 2^31 - 128, the largest float below 2^31, and must pass unchanged.
  struct Case {
    float in;
    int32_t out;
  } cases[] = {{0.0f, 0},
               {1.9f, 1},
               {-1.9f, -1},
               {kNaN, 0},
               {-kNaN, 0},
               {kInf, INT32_MAX},
               {-kInf, INT32_MIN},
               {3e9f, INT32_MAX},
               {-3e9f, INT32_MIN},
               {2147483648.0f, INT32_MAX},
               {-2147483648.0f, INT32_MIN},
               {2147483520.0f, 2147483520}};
  for (const Case& c : cases) EXPECT_EQ(SaturatingCast<int32_t>(c.in), c.out) << c.in;
}

TEST(SaturatingCastTest, SmallAndUnsignedTypes) {
  EXPECT_EQ(SaturatingCast<uint16_t>(65535.9f), 65535);
  EXPECT_EQ(SaturatingCast<uint16_t>(70000.0f), 65535);
  EXPECT_EQ(SaturatingCast<uint16_t>(-0.5f), 0);
  EXPECT_EQ(SaturatingCast<uint16_t>(-5.0f), 0);
  EXPECT_EQ(SaturatingCast<uint16_t>(kNaN), 0);
  EXPECT_EQ(SaturatingCast<int8_t>(-200.0f), -128);
  EXPECT_EQ(SaturatingCast<uint8_t>(255.5f), 255);
  EXPECT_EQ(SaturatingCast<uint64_t>(1e30), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(SaturatingCast<int64_t>(-1e30), std::numeric_limits<int64_t>::lowest());
  // 2^32 - 256, the largest float below 2^32, so it fits and converts exactly.
  EXPECT_EQ(SaturatingCast<uint32_t>(4294967040.0f), 4294967040u);
}

TEST(SaturatingCastTest, RoundGoesToNearest) {
  EXPECT_EQ(SaturatingRound<int32_t>(1.5f), 2);
  EXPECT_EQ(SaturatingRound<int32_t>(-1.5f), -2);
  EXPECT_EQ(SaturatingRound<int32_t>(kNaN), 0);
  // Dropping the fraction would give 254.
  EXPECT_EQ(SaturatingRound<uint8_t>(254.6f), 255);
}

}  // namespace
}  // namespace tsr
