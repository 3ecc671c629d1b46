/*
 * Implements the text helpers as plain byte and unit loops that keep no state between calls. The
 * 8-bit comparisons share one loop and differ in its fold and limit, while substring search builds
 * a table first and then scans the haystack without stepping back. Only the path stripper changes
 * a string object.
 */
#include "system/strings/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "system/memory/memory.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

constexpr unsigned char FoldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr bool IsPathSeparator(char c) {
  return c == '/' || c == '\\' || c == ':';
}

// Bytes are compared unsigned, so 0xE9 sorts after 'z'. A NUL in both texts ends the loop before
// n, which lets callers pass UINT64_MAX for no limit.
template <class Fold>
int CompareN(const char* a, const char* b, uint64_t n, Fold fold) {
  auto* ua = reinterpret_cast<const unsigned char*>(a);
  auto* ub = reinterpret_cast<const unsigned char*>(b);
  for (uint64_t i = 0; i < n; ++i) {
    int ca = fold(ua[i]);
    int cb = fold(ub[i]);
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

unsigned char Same(unsigned char c) {
  return c;
}

// KMP failure table: table[j] is the length of the longest proper border of
// needle[0, j).
void BuildFailureTable(const char* needle, uint64_t m, uint64_t* table) {
  // Needle "abab" gives 0, 0, 0, 1, 2. The needle must hold at least one byte and the table m + 1
  // entries.
  table[0] = 0;
  table[1] = 0;
  for (uint64_t i = 1; i < m; ++i) {
    uint64_t k = table[i];
    while (k > 0 && needle[i] != needle[k]) k = table[k];
    if (needle[i] == needle[k]) ++k;
    table[i + 1] = k;
  }
}

}  // namespace

uint32_t StrLen(const char* text) {
  return text ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

uint32_t WStrLen(const char16_t* text) {
  return text ? static_cast<uint32_t>(std::char_traits<char16_t>::length(text)) : 0;
}

char* StrCpy(char* destination, const char* text) {
  std::memmove(destination, text, std::strlen(text) + 1);
  return destination;
}

char* StrCopyN(char* destination, const char* text, uint32_t size) {
  if (size == 0) return destination;  // no room even for the NUL
  // With size 4, "hello" leaves n at 3 and becomes "hel" plus the NUL.
  uint32_t n = 0;
  while (n + 1 < size && text[n]) ++n;
  std::memmove(destination, text, n);
  destination[n] = '\0';
  return destination;
}

int StrCmp(const char* a, const char* b) {
  int diff = CompareN(a, b, UINT64_MAX, Same);
  return (diff > 0) - (diff < 0);
}

int StrNCmp(const char* a, const char* b, uint32_t n) {
  return CompareN(a, b, n, Same);
}

int StrICmp(const char* a, const char* b) {
  return CompareN(a, b, UINT64_MAX, FoldAscii);
}

int StrNICmp(const char* a, const char* b, uint32_t n) {
  return CompareN(a, b, n, FoldAscii);
}

int WStrICmp(const char16_t* a, const char16_t* b) {
  if (a == b) return 0;
  for (;; ++a, ++b) {
    int ca = static_cast<int>(std::towlower(static_cast<wint_t>(*a)));
    int cb = static_cast<int>(std::towlower(static_cast<wint_t>(*b)));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

const char* StrChr(const char* text, char c) {
  for (;; ++text) {
    if (*text == c) return text;
    if (*text == '\0') return nullptr;
  }
}

const char16_t* WStrStr(const char16_t* text, const char16_t* needle) {
  if (!*needle) return text;
  for (; *text; ++text) {
    const char16_t* t = text;
    const char16_t* n = needle;
    while (*n && *t == *n) ++t, ++n;
    if (!*n) return text;
  }
  return nullptr;
}

uint64_t FindSubstring(SearchView haystack, SearchView needle) {
  const uint64_t n = haystack.length;
  const uint64_t m = needle.length;
  if (m == 0 || m > n) return n;
  uint64_t small[65];
  // Needles up to 64 bytes use the stack table, whose 65 entries are m + 1 for the longest of
  // them; longer ones need a heap block, freed below.
  uint64_t* table = m < 65 ? small : static_cast<uint64_t*>(MemAlloc((m + 1) * sizeof(uint64_t)));
  if (!table) return n;
  BuildFailureTable(needle.text, m, table);
  uint64_t found = n;
  uint64_t j = 0;
  for (uint64_t i = 0; i < n;) {
    if (haystack.text[i] == needle.text[j]) {
      ++i;
      if (++j == m) {
        found = i - m;
        break;
      }
    } else if (j > 0) {
      // The haystack position stays put while the needle falls back to its longest border. With
      // "abab" in "abaabab", the miss at i = 3 takes j from 3 to 1, then to 0, and the match ends
      // at i = 7, so 3 is returned.
      j = table[j];
    } else {
      ++i;
    }
  }
  if (table != small) MemFree(table);
  return found;
}

uint64_t CountZeroBytes(const void* block, uint64_t size) {
  auto* bytes = static_cast<const unsigned char*>(block);
  uint64_t zeros = 0;
  for (uint64_t i = 0; i < size; ++i) zeros += bytes[i] == 0;
  return zeros;
}

void SplitPackedStrings(const char** out, const char* block, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    // The entries point into block, so it must outlive them and hold count terminated texts.
    out[k] = block;
    block += std::strlen(block) + 1;
  }
}

double TextToDouble(const char* text, double fallback) {
  if (!text || !*text) return fallback;
  // strtod reports a value out of range through errno, so an earlier error must be cleared first.
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (errno != 0 || end == text) {
    errno = 0;
    return fallback;
  }
  return value;
}

int32_t TextToInt32(const char* text, int32_t fallback) {
  if (!text || !*text) return fallback;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // long is 64-bit here: a value beyond 32 bits is out of range as well.
  if (errno != 0 || end == text || value < INT32_MIN || value > INT32_MAX) {
    errno = 0;
    return fallback;
  }
  return static_cast<int32_t>(value);
}

void StripToFileName(DynStringBase& path) {
  StringView text = path.view();
  uint32_t i = text.length;
  while (i > 0 && !IsPathSeparator(text.text[i - 1])) --i;
  if (i == 0) return;
  uint32_t kept = text.length - i;
  char* out = path.MakeUnique();
  if (!out) return;
  // "a/b.txt" has i = 2 and kept = 5, so 6 bytes move, the NUL included. The ranges can overlap,
  // hence memmove.
  std::memmove(out, out + i, kept + 1);
  path.SetLength(kept);
}

uint32_t ExtensionDotIndex(StringView path) {
  // i is one past the byte looked at, so the unsigned count can end at 0. In "a.b/c" the '/' stops
  // the scan before the dot is reached.
  for (uint32_t i = path.length; i > 0; --i) {
    char c = path.text[i - 1];
    if (c == '.') return i - 1;
    if (IsPathSeparator(c)) break;
  }
  return StringView::kNotFound;
}

}  // namespace tsr
