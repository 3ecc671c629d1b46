#pragma once
// The lexemes of C-like source text: character classes, and the lengths of the numbers,
// strings and identifiers that start at a position. Each reads only up to `end`.

#include <cstdint>

namespace tsr::c_lexer {

inline bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool IsIdentifierChar(char c) {
  return IsLetter(c) || IsDigit(c);
}

// Whether the text at `p` starts with the whole of `word`.
bool StartsWith(const char* p, const char* end, const char* word);

// Length of the identifier at `p` (a letter or '_', then letters, digits and '_'); 0 when none
// starts there.
uint32_t IdentifierLength(const char* p, const char* end);

// Length of the number lexeme at `p` (an optional leading '-', "0x" and hexadecimal digits, or
// digits with one '.' and one 'e' optionally followed by '-'), or 0 when the text there is no
// number; `hex` tells which kind it is.
uint32_t ScanNumber(const char* p, const char* end, bool* hex);

// Length of the string at `p` (which is a double quote); `closed` tells whether it ended with
// its closing quote or ran into a line end or the end of the text.
uint32_t ScanString(const char* p, const char* end, bool* closed);

}  // namespace tsr::c_lexer
