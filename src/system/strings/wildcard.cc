#include "system/strings/wildcard.h"

namespace tsr {
namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

const char* SkipStars(const char* pattern) {
  while (*pattern == '*') ++pattern;
  return pattern;
}

}  // namespace

bool WildcardMatch(const char* text, const char* pattern) {
  if (text == nullptr) return false;
  if (pattern == nullptr) pattern = "";
  for (;; ++text, ++pattern) {
    if (*text == '\0') return *SkipStars(pattern) == '\0';
    if (*pattern == '*') {
      pattern = SkipStars(pattern);
      if (*pattern == '\0') return true;
      for (; *text != '\0'; ++text) {
        if (WildcardMatch(text, pattern)) return true;
      }
      return false;
    }
    if (*pattern == '?') {
      if (*text == '.') return false;
    } else if (FoldAscii(*pattern) != FoldAscii(*text)) {
      return false;
    }
  }
}

}  // namespace tsr
