/*
 * Checks reading up to four floats from text separated by white space. Bad input is not reported:
 * a component that is missing or unreadable becomes 0, and a null text clears them all. The
 * StringToVector functions fill a vector by the same rules. PowInt is tested on its own.
 */
#include "system/strings/vector_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tsr {
namespace {

struct ParseCase {
  const char* text;
  float expected[3];
};

TEST(ParseFloatsTest, ReadsWhiteSpaceSeparatedComponents) {
  const ParseCase cases[] = {
      {"1 2 3", {1, 2, 3}},
      {"1.5e2 -0.25", {150, -0.25f, 0}},
      {"1,2,3", {1, 0, 0}},  // a comma is not consumed: the rest read as 0
      {"  7", {7, 0, 0}},
      {"+4 -.5 2E-1", {4, -0.5f, 0.2f}},
      {"1  2\t\t3", {1, 2, 3}},  // runs of white space are skipped before a value
      {"\t9\n8 x", {9, 8, 0}},
      {"", {0, 0, 0}},
      {"12 34 56 78", {12, 34, 56}},
  };
  for (const ParseCase& c : cases) {
    // Starting from -1 shows that components without a number are really written as 0 and not just
    // left alone.
    float out[3] = {-1, -1, -1};
    ParseFloats3(out, c.text);
    for (int i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.text << " [" << i << "]";
  }
}

TEST(ParseFloatsTest, NullTextAndEachWidthClearAllComponents) {
  float out[4] = {5, 5, 5, 5};
  ParseFloats4(out, nullptr);
  for (float v : out) EXPECT_EQ(v, 0.0f);

  float two[3] = {5, 5, 5};
  ParseFloats2(two, "3 4 5");
  EXPECT_EQ(two[0], 3.0f);
  EXPECT_EQ(two[1], 4.0f);
  EXPECT_EQ(two[2], 5.0f);  // beyond the width: untouched

  float four[4] = {5, 5, 5, 5};
  ParseFloats4(four, "1 2 3 4");
  EXPECT_EQ(four[3], 4.0f);
}

TEST(ParseFloatsTest, HugeExponentsSaturateQuickly) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The largest float is about 3.4e38, so 1e38 is still read as a number while 1e39 becomes
  // infinity.
  struct Case {
    const char* text;
    float expected;
  } const cases[] = {
      {"1e9999999999", kInf},  // beyond a 32-bit exponent: must not wrap or spin
      {"-1e2147483648", -kInf}, {"1e-9999999999", 0.0f},
      {"0e9999999999", 0.0f},  // zero stays zero, not NaN
      {"1e39", kInf},           {"1e38", 1e38f},
  };
  for (const Case& c : cases) {
    float out[2] = {-1, -1};
    ParseFloats2(out, c.text);
    // EXPECT_FLOAT_EQ accepts neighbouring values, and the largest finite float is a neighbour of
    // infinity. Infinity therefore needs the exact comparison.
    if (std::isfinite(c.expected)) {
      EXPECT_FLOAT_EQ(out[0], c.expected) << c.text;
    } else {
      EXPECT_EQ(out[0], c.expected) << c.text;
    }
  }
  float out[2];
  // An exponent digit left unread would be taken for the next component, so the 5 proves that
  // parsing resumed in the right place.
  ParseFloats2(out, "1e99999999999999999999 5");
  EXPECT_EQ(out[1], 5.0f);  // every exponent digit is consumed
}

TEST(StringToVectorTest, FillsEveryComponent) {
  Vector2 v2 = {9, 9};
  // The function answers the vector it was given, and y is cleared although the text holds a
  // single number.
  EXPECT_EQ(&StringToVector2(v2, "1.25"), &v2);
  EXPECT_EQ(v2.x, 1.25f);
  EXPECT_EQ(v2.y, 0.0f);

  Vector3 v3 = {9, 9, 9};
  StringToVector3(v3, "-1 2.5 3e1");
  EXPECT_EQ(v3.x, -1.0f);
  EXPECT_EQ(v3.y, 2.5f);
  EXPECT_EQ(v3.z, 30.0f);

  Vector4 v4 = {9, 9, 9, 9};
  StringToVector4(v4, "1 2 3 4");
  EXPECT_EQ(v4.w, 4.0f);
  StringToVector4(v4, nullptr);
  EXPECT_EQ(v4.x, 0.0f);
  EXPECT_EQ(v4.w, 0.0f);
}

TEST(PowIntTest, RepeatedMultiplication) {
  EXPECT_EQ(PowInt(10, 0), 1.0f);
  // An exponent of 0 or less means no multiplication at all, so the answer is 1 and not 0.001.
  EXPECT_EQ(PowInt(10, -3), 1.0f);
  EXPECT_EQ(PowInt(2, 1), 2.0f);
  EXPECT_EQ(PowInt(2, 8), 256.0f);
  EXPECT_EQ(PowInt(2, 19), 524288.0f);
  EXPECT_EQ(PowInt(-3, 3), -27.0f);
  // Exact comparison works because 10^10 is 5^10 * 2^10, and 5^10 = 9765625 fits into the 24 bits
  // of a float's mantissa.
  EXPECT_EQ(PowInt(10, 10), 1e10f);
}

}  // namespace
}  // namespace tsr
