#pragma once
// Text algorithms over NUL-terminated 8-bit and UTF-16 texts: length, copy,
// comparison (case folding is ASCII only for 8-bit texts), search, number
// parsing and the path helpers. Absence is a result (null, a length), never an
// error.

#include <cstdint>

#include "system/strings/string_view.h"

namespace tsr {

class DynStringBase;

uint32_t StrLen(const char* text);  // null counts as empty
uint32_t WStrLen(const char16_t* text);

// Copies the text and its NUL; returns the destination.
char* StrCpy(char* destination, const char* text);
// Copies at most size - 1 bytes and always writes the NUL (size >= 1).
char* StrCopyN(char* destination, const char* text, uint32_t size);

// -1, 0 or 1 by the first differing byte, compared unsigned.
int StrCmp(const char* a, const char* b);
// Difference of the unsigned bytes at the first difference within n bytes.
int StrNCmp(const char* a, const char* b, uint32_t n);
// As StrNCmp with 'A'-'Z' folded to lower case; no other byte folds.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, uint32_t n);
// Difference of the lower-cased units at the first difference; 0 for one pointer.
int WStrICmp(const char16_t* a, const char16_t* b);

// First occurrence of c; the NUL itself when c is 0; null when absent.
const char* StrChr(const char* text, char c);
inline char* StrChr(char* text, char c) {
  return const_cast<char*>(StrChr(static_cast<const char*>(text), c));
}
// First occurrence of needle; the text itself for an empty needle; null when absent.
const char16_t* WStrStr(const char16_t* text, const char16_t* needle);

// A view with a 64-bit length, for searching large blocks.
struct SearchView {
  const char* text = nullptr;
  uint64_t length = 0;
};
// Position of needle's first occurrence (Knuth-Morris-Pratt), or the haystack
// length when absent, when the needle is empty or longer than the haystack.
uint64_t FindSubstring(SearchView haystack, SearchView needle);

uint64_t CountZeroBytes(const void* block, uint64_t size);
// out[k] = the k-th of the consecutive NUL-terminated texts packed in `block`.
void SplitPackedStrings(const char** out, const char* block, uint32_t count);

// Space, tab, line feed, vertical tab, form feed, carriage return; nothing >= 0x80.
constexpr bool IsTextSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Parsed numbers, or `fallback` for an empty text, no number, or a value out of
// range. Text after the number is ignored.
double TextToDouble(const char* text, double fallback);
int32_t TextToInt32(const char* text, int32_t fallback);

// Keeps only what follows the last '/', '\\' or ':'.
void StripToFileName(DynStringBase& path);
// Index of the dot that starts the extension of the last path component, or
// StringView::kNotFound when that component has none.
uint32_t ExtensionDotIndex(StringView path);

}  // namespace tsr
