/*
 * Compares the text at a position with a small table of comment openers and directives, and gives
 * the kind and length of the entry that matches.
 */
#include "formats/lexer/c_preprocessor.h"

#include <cstring>

#include "formats/lexer/c_lexer.h"

namespace tsr {

CDirective MatchDirective(const char* p, const char* end, uint32_t* length) {
  static constexpr struct {
    const char* text;
    CDirective directive;
  } kDirectives[] = {
      {"//", CDirective::kLineComment}, {"/*", CDirective::kBlockComment},
      {"#else", CDirective::kElse},     {"#endif", CDirective::kEndif},
      {"#ifdef", CDirective::kIfdef},   {"#ifndef", CDirective::kIfndef},
  };
  // No text here is a prefix of another, so the order of the entries does not matter.
  for (const auto& entry : kDirectives) {
    if (c_lexer::StartsWith(p, end, entry.text)) {
      *length = static_cast<uint32_t>(std::strlen(entry.text));
      return entry.directive;
    }
  }
  *length = 0;
  return CDirective::kNone;
}

}  // namespace tsr
