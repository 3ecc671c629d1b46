#include "widgets/text/layout/text_split.h"

#include <cstring>

namespace tsr {
namespace {

// The first line feed at or after `from`, or the text's size. Long texts (an edit box's) are
// split on every key: four units are tested at once, a lane equal to the line feed becoming a
// zero lane that the word test finds.
size_t FindLineFeed(std::u16string_view text, size_t from) {
  constexpr uint64_t kFeeds = 0x000A000A000A000Aull;
  constexpr uint64_t kOnes = 0x0001000100010001ull;
  constexpr uint64_t kHighBits = 0x8000800080008000ull;
  const char16_t* data = text.data();
  const size_t size = text.size();
  size_t i = from;
  for (; i + 4 <= size; i += 4) {
    uint64_t word = 0;
    std::memcpy(&word, data + i, sizeof word);
    const uint64_t lanes = word ^ kFeeds;
    if (((lanes - kOnes) & ~lanes & kHighBits) != 0) break;
  }
  for (; i < size; ++i) {
    if (data[i] == u'\n') return i;
  }
  return size;
}

// Closing punctuation, small kana, iteration marks and spaces: a line that began with one would
// look broken in East Asian typesetting. Some units repeat; only membership matters.
constexpr char16_t kNoLineStart[] =
    u"\u0021\u0025\u0029\u002C\u002E\u003A\u003B\u003F\u005D\u007D\u00A2\u00B0\u00B7\u2019"
    u"\u0022\u0022\u2020\u2021\u203A\u2103\u2236\u3001\u3002\u3003\u3006\u3015\u3017\u301E"
    u"\uFE5A\uFE5C\uFF01\uFF02\uFF05\uFF07\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF01\uFF3D"
    u"\uFF5D\uFF5E\u00B7\u2013\u2014\u0020\u2019\u2022\u0020\u3009\u300B\u300D\u300C\uFE30"
    u"\uFE31\uFE32\uFE33\uFE50\uFE51\uFE52\uFE53\uFE54\uFE55\uFE56\uFE58\uFF09\uFF0C\uFF0E"
    u"\uFE36\uFE38\uFE3A\uFE3C\uFE3E\uFE40\uFE42\uFE57\uFF5C\uFF64\u30FD\u30FE\u30FC\u30A1"
    u"\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u3041\u3043\u3045"
    u"\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096\u31F0\u31F1\u31F2\u31F3\u31F4"
    u"\u31F5\u31F6\u31F7\u31F8\u31F9\u31FA\u31FB\u31FC\u31FD\u31FE\u31FF\u3005\u303B";

bool IsAsciiAlphanumeric(uint32_t unit) {
  return (unit >= '0' && unit <= '9') || (unit >= 'A' && unit <= 'Z') ||
         (unit >= 'a' && unit <= 'z');
}

bool IsPieceSeparator(char16_t unit) {
  return unit == u' ' || unit == u'\t';
}

// Character mode: may a unit start before `current`, which follows `previous`?
bool StartsCharacterUnit(uint32_t previous, uint32_t current) {
  if (IsNoLineStart(static_cast<char16_t>(current & 0xFFFF))) return false;
  return !(IsAsciiAlphanumeric(current) && IsAsciiAlphanumeric(previous));
}

uint32_t SplitWordUnits(const TextLine& line, TextLine* out) {
  uint32_t count = 0;
  uint32_t start = 0;
  for (uint32_t i = 0; i < line.length; ++i) {
    if (line.text[i] != u' ') continue;
    if (out != nullptr) out[count] = {line.text + start, i - start};
    ++count;
    start = i + 1;
  }
  if (start < line.length) {
    if (out != nullptr) out[count] = {line.text + start, line.length - start};
    ++count;
  }
  return count;
}

uint32_t SplitCharacterUnits(const TextLine& line, TextLine* out) {
  if (line.length == 0) return 0;
  uint32_t count = 0;
  uint32_t start = 0;
  for (uint32_t i = 1; i < line.length; ++i) {
    // The 16-bit units are compared whole: the alphanumeric test looks at the full unit.
    if (!StartsCharacterUnit(line.text[i - 1], line.text[i])) continue;
    if (out != nullptr) out[count] = {line.text + start, i - start};
    ++count;
    start = i;
  }
  if (out != nullptr) out[count] = {line.text + start, line.length - start};
  return count + 1;
}

}  // namespace

bool IsNoLineStart(char16_t unit) {
  return unit != 0 && std::u16string_view(kNoLineStart).find(unit) != std::u16string_view::npos;
}

uint32_t CountTextLines(std::u16string_view text) {
  return SplitTextLines(text, nullptr);
}

uint32_t SplitTextLines(std::u16string_view text, TextLine* out) {
  uint32_t count = 0;
  size_t start = 0;
  for (size_t end = FindLineFeed(text, 0); end < text.size(); end = FindLineFeed(text, start)) {
    if (out != nullptr) out[count] = {text.data() + start, static_cast<uint32_t>(end - start)};
    ++count;
    start = end + 1;
  }
  if (start < text.size()) {
    if (out != nullptr) {
      out[count] = {text.data() + start, static_cast<uint32_t>(text.size() - start)};
    }
    ++count;
  }
  return count;
}

uint32_t SplitBreakUnits(const TextLine& line, int32_t wrap_mode, TextLine* out) {
  return wrap_mode == kCharacterWrap ? SplitCharacterUnits(line, out) : SplitWordUnits(line, out);
}

void SplitBreakPieces(const uint32_t* codes, uint32_t count, int32_t wrap_mode,
                      GenericArray<CodeRun>& out) {
  out.Clear();
  if (count <= 2) {
    out.Push({codes, count});
    return;
  }
  uint32_t start = 0;
  bool pending = false;
  for (uint32_t d = 0; d < count; ++d) {
    bool boundary = false;
    if (wrap_mode == kCharacterWrap) {
      boundary = d >= 1 && StartsCharacterUnit(codes[d - 1] & 0xFFFF, codes[d] & 0xFFFF);
    } else if (IsPieceSeparator(static_cast<char16_t>(codes[d] & 0xFFFF))) {
      pending = true;
    } else if (pending) {
      boundary = true;
      pending = false;
    }
    if (boundary && d > start) {
      out.Push({codes + start, d - start});
      start = d;
    }
  }
  out.Push({codes + start, count - start});
}

}  // namespace tsr
