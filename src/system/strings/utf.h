#pragma once
// UTF-8 <-> UTF-16 as the engine converts: each UTF-16 unit is encoded alone (1
// to 3 bytes, surrogates included), and decoding stops at the first invalid,
// overlong, surrogate or 4-byte sequence.

#include <cstdint>

namespace tsr {

// Decodes `text` into at most max - 1 units and a 0 terminator (max >= 1).
// Returns the units written before the terminator. Never reads past the NUL.
uint32_t Utf8ToUtf16(char16_t* out, const char* text, uint32_t max);

// Bytes one unit takes (1 to 3).
constexpr uint32_t Utf8LengthOfUnit(char16_t unit) {
  return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}
// Writes the 1 to 3 bytes of one unit; returns their count.
uint32_t EncodeUtf8Unit(char16_t unit, char* out);
// Encodes `count` units (no terminator written); `out` holds at least 3 bytes
// per unit. Returns the bytes written.
uint64_t EncodeUtf8(const char16_t* units, uint64_t count, char* out);

}  // namespace tsr
