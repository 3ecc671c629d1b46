#include "platform/utf8_decode.h"

namespace tsr {
namespace {

// The second byte's range depends on the lead, which rules out overlong forms,
// surrogates and values above U+10FFFF; later bytes are plain continuations.
struct LeadRule {
  uint32_t length;  // 0: not a lead byte
  unsigned char low;
  unsigned char high;
  char32_t bits;
};

LeadRule RuleOf(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0, lead};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF, lead & 0x1Fu};
  if (lead == 0xE0) return {3, 0xA0, 0xBF, lead & 0x0Fu};
  if (lead == 0xED) return {3, 0x80, 0x9F, lead & 0x0Fu};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF, lead & 0x0Fu};
  if (lead == 0xF0) return {4, 0x90, 0xBF, lead & 0x07u};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF, lead & 0x07u};
  if (lead == 0xF4) return {4, 0x80, 0x8F, lead & 0x07u};
  return {0, 0, 0, 0};
}

}  // namespace

uint32_t DecodeUtf8Scalar(const unsigned char* text, uint64_t available, char32_t* point) {
  const LeadRule rule = RuleOf(text[0]);
  if (rule.length == 0) return 1;
  char32_t value = rule.bits;
  for (uint32_t i = 1; i < rule.length; ++i) {
    const unsigned char low = i == 1 ? rule.low : 0x80;
    const unsigned char high = i == 1 ? rule.high : 0xBF;
    if (i >= available || text[i] < low || text[i] > high) return i;
    value = (value << 6) | (text[i] & 0x3Fu);
  }
  *point = value;
  return rule.length;
}

uint32_t DecodeUtf8Replacing(const unsigned char* text, uint64_t available, char32_t* point) {
  *point = kReplacementCharacter;
  return DecodeUtf8Scalar(text, available, point);
}
}  // namespace tsr
