/*
 * Finds word boundaries by comparing the class of neighbouring units, word or not, in either
 * direction. Spaces never end a scan by themselves.
 */
#include "widgets/text/edit/word_scan.h"

namespace tsr {
namespace {

bool IsWordUnit(char16_t unit) {
  const auto low = static_cast<unsigned char>(unit & 0xFF);
  return (low >= '0' && low <= '9') || (low >= 'A' && low <= 'Z') || (low >= 'a' && low <= 'z') ||
         low == '_';
}

// A position outside the text reads as a space, so the scans stop at the text's ends.
char16_t UnitAt(std::u16string_view text, uint32_t at) {
  return at < text.size() ? text[at] : u' ';
}

}  // namespace

uint32_t ScanBack(std::u16string_view text, uint32_t at) {
  while (at > 0) {
    // At 1 the unit is compared with itself, so the scan runs on to 0.
    const uint32_t previous = at >= 2 ? at - 1 : at;
    const char16_t unit = UnitAt(text, at);
    // In "hello world" from 11 this stops at 6, where 'w' follows a space.
    if (unit != u' ' && IsWordUnit(unit) != IsWordUnit(UnitAt(text, previous))) break;
    --at;
  }
  return at;
}

uint32_t ScanForward(std::u16string_view text, uint32_t at) {
  const auto n = static_cast<uint32_t>(text.size());
  if (at >= n) return at;
  for (;;) {
    const uint32_t next = at + 1;
    // The last unit has no neighbour and is compared with itself, which leads to the text's end.
    const uint32_t q = next < n ? next : at;
    if (text[q] != u' ' && IsWordUnit(text[at]) != IsWordUnit(text[q])) return next;
    if (next >= n) return next;
    at = next;
  }
}

}  // namespace tsr
