/*
 * Measures lexemes without copying or changing the text: a scan returns a length, and the caller
 * takes that many characters. Text that is no number or identifier gives 0, while an unclosed
 * string still gives the length up to where it broke off.
 */
#include "formats/lexer/c_lexer.h"

#include <cstddef>
#include <cstring>

namespace tsr::c_lexer {
namespace {

bool IsStringEscape(char c) {
  return c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '\\' || c == '\t';
}

}  // namespace

bool StartsWith(const char* p, const char* end, const char* word) {
  const size_t length = std::strlen(word);
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, word, length) == 0;
}

uint32_t IdentifierLength(const char* p, const char* end) {
  const char* q = p;
  if (q < end && IsLetter(*q)) {
    while (q < end && IsIdentifierChar(*q)) ++q;
  }
  return static_cast<uint32_t>(q - p);
}

uint32_t ScanNumber(const char* p, const char* end, bool* hex) {
  const uint32_t available = static_cast<uint32_t>(end - p);
  uint32_t i = (p[0] == '-') ? 1 : 0;
  // The index after the sign, so that 'x' counts only right behind a leading 0: "-0x1F" has lead
  // 1, the x at 2 and length 5.
  const uint32_t lead = i;
  uint32_t before_dot = 0, after_dot = 0, hex_digits = 0;
  bool dot = false, exponent = false;
  *hex = false;
  while (i < available) {
    const char c = p[i];
    if (*hex) {
      if (!IsHexDigit(c)) break;
      ++hex_digits;
    } else if (IsDigit(c)) {
      if (!dot && !exponent) ++before_dot;
      if (dot && !exponent) ++after_dot;
    } else if (c == 'x' && i == lead + 1 && p[lead] == '0') {
      *hex = true;
    } else if (c == '.' && !dot && !exponent) {
      dot = true;
    } else if (c == 'e' && !exponent) {
      exponent = true;
      if (i + 1 < available && p[i + 1] == '-') ++i;
    } else {
      break;
    }
    ++i;
  }
  // "12_a" is refused whole instead of being cut to 12.
  if (i < available && p[i] == '_') return 0;
  if (*hex) return hex_digits > 0 ? i : 0;
  // "1." and ".5" give 0, "1.5e-3" gives 6.
  if (before_dot == 0 || (dot && after_dot == 0)) return 0;
  return i;
}

uint32_t ScanString(const char* p, const char* end, bool* closed) {
  const uint32_t available = static_cast<uint32_t>(end - p);
  uint32_t i = 1;
  while (i < available) {
    const char c = p[i];
    // Both characters are passed at once, so an escaped quote does not end the string and an
    // escaped line end continues it.
    if (c == '\\' && i + 1 < available && IsStringEscape(p[i + 1])) {
      i += 2;
    } else if (c == '"') {
      *closed = true;
      return i + 1;
    } else if (c == '\n' || c == '\r') {
      break;
    } else {
      ++i;
    }
  }
  *closed = false;
  return i;
}

}  // namespace tsr::c_lexer
