/*
 * Converts between UTF-8 and UTF-16 in two ways. The unit-based functions treat each 16-bit unit
 * alone and stop decoding at the first bad sequence; the replacing ones take whole code points
 * from the platform decoder and carry on. Both meet in the encoder, where points below 0x10000
 * take the unit path.
 */
#include "system/strings/utf.h"

namespace tsr {
namespace {

constexpr bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes one sequence at `text`; returns its byte count, or 0 when it is
// invalid. A continuation test fails on the NUL, so nothing past it is read.
uint32_t DecodeOne(const unsigned char* text, char16_t* unit) {
  unsigned char lead = text[0];
  if (lead < 0x80) {
    *unit = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    if (!IsContinuation(text[1])) return 0;
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    uint32_t value = ((lead & 0x1Fu) << 6) | (text[1] & 0x3Fu);
    if (value < 0x80) return 0;  // overlong
    *unit = static_cast<char16_t>(value);
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    if (!IsContinuation(text[1]) || !IsContinuation(text[2])) return 0;
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
    uint32_t value = ((lead & 0x0Fu) << 12) | ((text[1] & 0x3Fu) << 6) | (text[2] & 0x3Fu);
    if (value < 0x800) return 0;                       // overlong
    if (value >= 0xD800 && value <= 0xDFFF) return 0;  // surrogate
    *unit = static_cast<char16_t>(value);
    return 3;
  }
  // 4-byte leads, stray continuations and 0xF8-0xFF.
  return 0;
}

}  // namespace

uint32_t Utf8ToUtf16(char16_t* out, const char* text, uint32_t max) {
  if (max == 0) return 0;  // no room even for the terminator
  auto* bytes = reinterpret_cast<const unsigned char*>(text);
  uint32_t i = 0;
  // One slot is held back for the terminator: max = 4 admits three units. A null text yields an
  // empty result.
  while (bytes && *bytes && i + 1 < max) {
    uint32_t used = DecodeOne(bytes, &out[i]);
    if (used == 0) break;
    bytes += used;
    ++i;
  }
  out[i] = 0;
  return i;
}

uint32_t EncodeUtf8Unit(char16_t unit, char* out) {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 | (unit >> 6));
    out[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return 2;
  }
  // Surrogates are not singled out: 0xD83D becomes ED A0 BD, so a pair takes six bytes, and
  // DecodeOne rejects each half.
  out[0] = static_cast<char>(0xE0 | (unit >> 12));
  out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return 3;
}

uint64_t EncodeUtf8(const char16_t* units, uint64_t count, char* out) {
  uint64_t written = 0;
  for (uint64_t i = 0; i < count; ++i) written += EncodeUtf8Unit(units[i], out + written);
  return written;
}

uint32_t EncodeUtf8Point(char32_t point, char* out) {
  if (point < 0x10000) return EncodeUtf8Unit(static_cast<char16_t>(point), out);
  // The four bytes carry 3 + 6 + 6 + 6 bits: 0x1F600 becomes F0 9F 98 80.
  out[0] = static_cast<char>(0xF0 | (point >> 18));
  out[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (point & 0x3F));
  return 4;
}

bool IsValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  uint64_t i = 0;
  while (i < text.size()) {
    if (bytes[i] < 0x80) {  // the common case, without a decode
      ++i;
      continue;
    }
    char32_t point = 0xFFFFFFFF;  // no character has this value
    i += DecodeUtf8Scalar(bytes + i, text.size() - i, &point);
    if (point == 0xFFFFFFFF) return false;
  }
  return true;
}

std::string Utf8Replacing(std::string_view text, Utf8Nul nul) {
  std::string out;
  // A starting size, not a limit: U+FFFD takes three bytes, so a text with single bad bytes can
  // outgrow it.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  uint64_t i = 0;
  char encoded[4];
  while (i < text.size()) {
    char32_t point;
    const uint32_t used = DecodeUtf8Replacing(bytes + i, text.size() - i, &point);
    if (point == 0 && nul == Utf8Nul::kReplace) point = kReplacementCharacter;
    // encoded is filled while the arguments are evaluated, so append reads finished bytes.
    out.append(encoded, EncodeUtf8Point(point, encoded));
    i += used;
  }
  return out;
}

std::u16string Utf8ToUtf16Replacing(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: a four-byte sequence becomes two units, and shorter ones become
  // one.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  uint64_t i = 0;
  while (i < text.size()) {
    char32_t point;
    i += DecodeUtf8Replacing(bytes + i, text.size() - i, &point);
    if (point < 0x10000) {
      out.push_back(static_cast<char16_t>(point));
      continue;
    }
    // 0x1F600 leaves 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give
    // 0xDE00.
    point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
  }
  return out;
}

}  // namespace tsr
