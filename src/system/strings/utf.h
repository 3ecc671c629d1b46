#pragma once
// UTF-8 <-> UTF-16 as the engine converts: each UTF-16 unit is encoded alone (1
// to 3 bytes, surrogates included), and decoding stops at the first invalid,
// overlong, surrogate or 4-byte sequence.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8_decode.h"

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

// Replacing conversions, for text that must be shown or sent whole whatever
// bytes it holds. Unlike the engine conversion above they read the full Unicode
// range (4-byte sequences included) and go on after a bad sequence: each
// maximal invalid subpart becomes one U+FFFD.

// kReplacementCharacter and DecodeUtf8Replacing: platform/utf8_decode.h.

// Writes the 1 to 4 bytes of a Unicode scalar value; returns their count.
uint32_t EncodeUtf8Point(char32_t point, char* out);

bool IsValidUtf8(std::string_view text);

// What a NUL byte becomes: kept (it is valid UTF-8), or U+FFFD where the text
// ends up NUL-terminated and a NUL would cut it short.
enum class Utf8Nul { kKeep, kReplace };

// `text` as valid UTF-8: every invalid sequence becomes U+FFFD.
std::string Utf8Replacing(std::string_view text, Utf8Nul nul = Utf8Nul::kKeep);

// `text` as UTF-16: characters beyond the Basic Multilingual Plane become
// surrogate pairs, invalid sequences U+FFFD.
std::u16string Utf8ToUtf16Replacing(std::string_view text);

}  // namespace tsr
