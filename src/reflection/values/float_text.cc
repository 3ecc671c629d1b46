/*
 * Writes a double as plain decimal text with at most the given number of decimals and no trailing
 * zeros. WriteFloatText fills a caller's buffer without a final NUL, and FormatFloatText appends
 * the result to a string.
 */
#include "reflection/values/float_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// 0.1^k in double precision (pow, not repeated multiplication: the two differ
// in the last bit from k = 4 on, and the last bit decides some halves).
struct DecimalPowers {
  // 256 entries cover every value a uint8_t `decimals` can have.
  DecimalPowers() {
    for (int k = 0; k < 256; ++k) value[k] = std::pow(0.1, k);
  }
  double value[256];
};

const double* Powers() {
  static const DecimalPowers powers;
  return powers.value;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Decimal digits of `value` ("0" for 0); returns the count written.
uint32_t WriteUnsigned(char* out, uint64_t value) {
  // The largest uint64_t has 20 digits. They are produced from the back, two at a time: 1234
  // yields "34", then "12".
  char buffer[20];
  char* end = buffer + sizeof(buffer);
  char* p = end;
  while (value >= 100) {
    const uint32_t pair = static_cast<uint32_t>(value % 100) * 2;
    value /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (value >= 10) {
    const uint32_t pair = static_cast<uint32_t>(value) * 2;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  const uint32_t length = static_cast<uint32_t>(end - p);
  std::memcpy(out, p, length);
  return length;
}

// A magnitude of 2^64 or more is a whole number: its exact digits.
uint32_t WriteLargeMagnitude(char* out, double magnitude) {
  auto result =
      std::to_chars(out, out + kFloatTextCapacity, magnitude, std::chars_format::fixed, 0);
  return static_cast<uint32_t>(result.ptr - out);
}

}  // namespace

uint32_t WriteFloatText(char* out, double value, uint8_t decimals) {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return 3;
  }
  char* p = out;
  double d = value;
  // NaN is already dealt with, so this means negative; -0.0 passes as >= 0 and gets no minus sign.
  if (!(d >= 0)) {
    *p++ = '-';
    d = -d;
  }
  if (std::isinf(d)) {
    std::memcpy(p, "inf", 3);
    return static_cast<uint32_t>(p - out) + 3;
  }
  const double* power = Powers();
  // Adds half a unit of the last decimal, so cutting off digits rounds: 0.999 with two decimals
  // becomes 1.004 and prints "1". With no decimals nothing is added and 2.9 prints "2".
  if (decimals > 0) d += 0.5 * power[decimals];
  constexpr double kTwoTo64 = 18446744073709551616.0;
  // Tested after rounding and before the cast, since a double this large does not fit uint64_t.
  if (d >= kTwoTo64) return static_cast<uint32_t>(p - out) + WriteLargeMagnitude(p, d);

  const uint64_t whole = static_cast<uint64_t>(d);
  p += WriteUnsigned(p, whole);
  d -= static_cast<double>(whole);
  for (int k = decimals; k >= 1; --k) {
    // What is left is below the place being written, so only zeros would follow. 1.5 with three
    // decimals starts from 0.5005, writes 5, then stops at 0.005 < 0.01. A whole number stops at
    // once and gets no point.
    if (d < power[k]) break;
    if (k == decimals) *p++ = '.';
    d *= 10;
    const int digit = static_cast<int>(d);
    *p++ = static_cast<char>('0' + digit);
    d -= digit;
  }
  return static_cast<uint32_t>(p - out);
}

void FormatFloatText(DynStringBase& out, double value, uint8_t decimals) {
  char buffer[kFloatTextCapacity];
  const uint32_t length = WriteFloatText(buffer, value, decimals);
  out.Append(buffer, static_cast<int32_t>(length));
}

}  // namespace tsr
