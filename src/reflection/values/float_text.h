#pragma once
// The one rule by which floats are written as text: a fixed count of decimals
// (0 to 255), halves going up, no trailing zeros, no exponent, no '+'. Every
// float the engine writes (property values, declaration defaults, container
// files) goes through it, so stored files depend on its exact digits.

#include <cstdint>

namespace tsr {

class DynStringBase;

// Room that WriteFloatText may need: a sign, the 309 integer digits of the
// largest double (values that large never have fraction digits), or a sign,
// 20 integer digits, the point and 255 decimals.
inline constexpr uint32_t kFloatTextCapacity = 320;

// Writes the text of `value` to `out` (at least kFloatTextCapacity bytes, no
// NUL written) and returns its length.
//
// The digits are those of |value| + 0.5 * 0.1^decimals, cut after `decimals`
// places with trailing zeros dropped; with 0 decimals the fraction is cut off.
// A value below 0 writes '-', even when it rounds to zero ("-0"); negative zero
// writes no sign. Magnitudes of 2^64 and more write their exact integer digits,
// infinities "inf" or "-inf" and not-a-number "nan", so every finite value
// still reads back as the number it stands for.
uint32_t WriteFloatText(char* out, double value, uint8_t decimals);

// Appends the text of `value` (as WriteFloatText) to `out`.
void FormatFloatText(DynStringBase& out, double value, uint8_t decimals);

}  // namespace tsr
