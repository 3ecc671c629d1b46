#include "system/strings/wildcard.h"

namespace tsr {
namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether one pattern character other than '*' takes one text character.
bool MatchesOne(char pattern, char text) {
  if (pattern == '?') return text != '.';
  return FoldAscii(pattern) == FoldAscii(text);
}

}  // namespace

// Every character a pattern names other than '*' takes exactly one text character, so the
// earliest place the piece after a star fits is always as good as any later one: on a miss only
// the last star need take one character more. No earlier star is ever retried, which keeps the
// work within (text length) x (pattern length) however many stars the pattern holds.
bool WildcardMatch(const char* text, const char* pattern) {
  if (text == nullptr) return false;
  if (pattern == nullptr) pattern = "";
  const char* star = nullptr;       // just after the last star seen
  const char* star_text = nullptr;  // where the text after that star starts
  while (*text != '\0') {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == '\0') return true;
      star = pattern;
      star_text = text;
    } else if (*pattern != '\0' && MatchesOne(*pattern, *text)) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star;
      text = ++star_text;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace tsr
