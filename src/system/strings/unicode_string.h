#pragma once
// The engine string over UTF-16 units: the same block, sharing and growth rules
// as DynStringBase, with lengths and capacities counted in 16-bit units.

#include <cstdint>

#include "system/strings/dyn_string.h"

namespace tsr {

class UnicodeString : public BasicStringHolder<char16_t> {
 public:
  UnicodeString() = default;
  UnicodeString(const char16_t* text) { Assign(text); }  // NOLINT: implicit by design
  UnicodeString(const UnicodeString&) = default;
  UnicodeString(UnicodeString&&) noexcept = default;
  UnicodeString& operator=(const UnicodeString&) = default;
  UnicodeString& operator=(UnicodeString&&) noexcept = default;

  // Replaces the text with the UTF-16 form of a UTF-8 text, up to the first
  // invalid sequence. Null empties the string.
  void AssignUtf8(const char* text);
};
static_assert(sizeof(UnicodeString) == sizeof(void*), "a string is one pointer");

}  // namespace tsr
