/*
 * Checks how floating-point values become decimal text. FormatFloatText appends to a string, while
 * WriteFloatText fills a caller's buffer and returns the length. The tests cover rounding, signs,
 * very large and non-finite values, reading the text back, and the space the longest texts need.
 */
#include "reflection/values/float_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

std::string FloatText(double value, uint8_t decimals) {
  DynStringBase out;
  FormatFloatText(out, value, decimals);
  return std::string(out.sv());
}

struct FloatTextCase {
  double value;
  uint8_t decimals;
  const char* text;
};

TEST(FloatTextTest, FollowsTheRoundingRule) {
  const double kInf = std::numeric_limits<double>::infinity();
  // Halves are rounded away from zero: 0.125 with two decimals is 12.5 hundredths and becomes 13,
  // and -1.25 with one decimal becomes -1.3. A small negative value that rounds to nothing keeps
  // its sign as "-0", but negative zero itself is written as "0".
  const FloatTextCase cases[] = {
      {2.0f, 3, "2"},
      {0.25f, 1, "0.3"},  // halves go up
      {0.125, 2, "0.13"},
      {2.5f, 2, "2.5"},  // no trailing zeros
      {-0.0001f, 3, "-0"},
      {2.7f, 0, "2"},  // no decimals: cut, not rounded
      {-2.7f, 0, "-2"},
      {0.0, 3, "0"},
      {-0.0, 3, "0"},
      {0.1f, 8, "0.1"},
      {0.1f, 9, "0.100000001"},
      {1.5f, 255, "1.5"},
      {0.999f, 2, "1"},  // the carry reaches the integer part
      {-1.25f, 1, "-1.3"},
      {1234567.0f, 2, "1234567"},
      {-2147483648.0, 0, "-2147483648"},
      {18446744073709549568.0, 0, "18446744073709549568"},  // largest below 2^64
      // From 2^64 on the value is whole; its exact digits are written.
      {18446744073709551616.0, 3, "18446744073709551616"},
      {-1e20f, 2, "-100000002004087734272"},
      {3.4028234663852886e38, 1, "340282346638528859811704183484516925440"},
      {kInf, 2, "inf"},
      {-kInf, 2, "-inf"},
      {std::nan(""), 2, "nan"},
      {-std::nan(""), 2, "nan"},
  };
  for (const FloatTextCase& c : cases) {
    EXPECT_EQ(FloatText(c.value, c.decimals), c.text) << c.value << " with " << int{c.decimals};
  }
}

TEST(FloatTextTest, AppendsToTheString) {
  DynStringBase out("x=");
  FormatFloatText(out, 1.5, 1);
  out.AppendChar(' ');
  FormatFloatText(out, -3.0, 1);
  EXPECT_EQ(out, "x=1.5 -3");
}

TEST(FloatTextTest, WrittenThousandthsReadBackExactly) {
  char buffer[kFloatTextCapacity + 1];
  // Every seventh thousandth is tried, which varies the last digit. Floats near 300 are about
  // 0.00003 apart, far finer than 0.001, so three decimals are enough to find the same float
  // again.
  for (int i = -300000; i <= 300000; i += 7) {
    const float value = static_cast<float>(i) / 1000.0f;
    const uint32_t length = WriteFloatText(buffer, value, 3);
    // The returned length marks the end of the text; strtof needs a terminator, hence the extra
    // byte in the buffer.
    buffer[length] = '\0';
    ASSERT_EQ(std::strtof(buffer, nullptr), value) << buffer;
  }
}

TEST(FloatTextTest, LongestTextsFitTheBuffer) {
  char buffer[kFloatTextCapacity];
  // The largest double has 309 integer digits, and the sign makes 310.
  EXPECT_EQ(WriteFloatText(buffer, -std::numeric_limits<double>::max(), 255), 310u);
  // A sign, one integer digit, the point and up to 255 decimals.
  EXPECT_LE(WriteFloatText(buffer, -(1.0 / 3), 255), 1u + 1 + 1 + 255);
}

}  // namespace
}  // namespace tsr
