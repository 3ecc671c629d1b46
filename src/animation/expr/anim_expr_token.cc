/*
 * Turns expression text into tokens one call at a time, with no state kept between calls.
 * NextAnimExprToken skips blanks and comments, picks a case by the first character, and hands
 * words and numbers to ParseWord and ParseNumber, which fill in the same token. A caller walks the
 * text by passing each token's end as the next position, until kTokenEnd. Identifier and string
 * tokens point into the source text without a terminator, so the text must outlive them.
 */
#include "animation/expr/anim_expr_token.h"

#include <cstring>

#include "animation/expr/anim_expr_cells.h"

namespace tsr {

namespace {

// Plain ASCII ranges, independent of locale: a byte of a UTF-8 sequence is no letter and ends up
// as kInvalidSymbol.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsWordChar(char c) {
  return IsLetter(c) || IsDigit(c);
}

// Only the text side is lowered, so word must be given in lower case. The final check rejects a
// word that is longer than the text.
bool EqualsNoCase(const char* text, uint32_t length, const char* word) {
  for (uint32_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return word[length] == '\0';
}

uint32_t SkipBlanks(const char* text, uint32_t length, uint32_t at) {
  while (at < length) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // The comment skip stops on the newline itself, which the next round takes as a blank. A
      // comment on the last line simply runs to length.
      ++at;
    } else if (c == '/' && at + 1 < length && text[at + 1] == '/') {
      while (at < length && text[at] != '\n') ++at;
    } else {
      break;
    }
  }
  return at;
}

// Expects a digit at token.position. The sign is never part of the number: "-3" is kOpMinus
// followed by 3.
void ParseNumber(const char* text, uint32_t length, AnimExprToken& token) {
  uint32_t at = token.position;
  uint32_t integer = 0;
  while (at < length && IsDigit(text[at])) integer = integer * 10u + (text[at++] - '0');
  token.kind = kTokenInt;
  token.value = integer;
  if (at < length && text[at] == '.') {
    ++at;
    // Each digit is worth a tenth of the one before: for "1.25" sum grows 0.2, then 0.05, giving
    // about 1.25. With no digits after the dot, "1." is the float 1.0.
    float factor = 1.0f;
    float sum = 0.0f;
    while (at < length && IsDigit(text[at])) {
      factor *= 0.1f;
      sum += static_cast<float>(text[at++] - '0') * factor;
    }
    token.kind = kTokenFloat;
    token.value = anim_expr::FromFloat(static_cast<float>(static_cast<int32_t>(integer)) + sum);
  }
  if (at < length && IsWordChar(text[at])) {
    // A number glued to a word ("2x") is no number: the token names the text read so far.
    token.kind = kTokenInvalid;
    token.value = kInvalidSymbol;
  }
  token.end = at;
}

void ParseWord(const char* text, uint32_t length, AnimExprToken& token) {
  uint32_t at = token.position;
  while (at < length && IsWordChar(text[at])) ++at;
  token.end = at;
  token.text = text + token.position;
  token.length = at - token.position;
  token.kind = kTokenIdentifier;
  if (token.length == 4 && EqualsNoCase(token.text, 4, "true")) {
    token.kind = kTokenInt;
    token.value = 1;
  } else if (token.length == 5 && EqualsNoCase(token.text, 5, "false")) {
    token.kind = kTokenInt;
    token.value = 0;
  } else if (token.length == 2 && EqualsNoCase(token.text, 2, "pi")) {
    token.kind = kTokenFloat;
    token.value = 0x40490FDBu;
  } else if (token.length == 2 && std::strncmp(token.text, "if", 2) == 0) {
    token.isIf = true;
  }
}

}  // namespace

const char* AnimExprOperatorName(uint32_t op) {
  // Indexed by AnimExprOperator, so the order must follow that enum.
  static constexpr const char* kNames[kAnimExprOperatorCount] = {
      "!", "+", "-", "*", "/", "&&", "||", "<", "<=", "==", "!=", ">=", ">", "="};
  return op < kAnimExprOperatorCount ? kNames[op] : "???";
}

AnimExprToken NextAnimExprToken(const char* text, uint32_t length, uint32_t position) {
  AnimExprToken token;
  token.position = SkipBlanks(text, length, position);
  // Invalid symbols and a single & or | leave end here, at their own start. Resuming from such a
  // token would return it again, so a caller has to stop or step on by itself.
  token.end = token.position;
  const uint32_t at = token.position;
  if (at >= length) return token;
  const char c = text[at];
  // A zero byte stands in past the end, so the two-character checks below never read beyond
  // length.
  const char next = at + 1 < length ? text[at + 1] : '\0';
  auto op = [&](uint32_t code, uint32_t size) {
    token.kind = kTokenOperator;
    token.value = code;
    token.end = at + size;
  };
  auto simple = [&](uint8_t kind) {
    token.kind = kind;
    token.end = at + 1;
  };
  switch (c) {
    case '!':
      next == '=' ? op(kOpNotEqual, 2) : op(kOpNot, 1);
      break;
    case '<':
      if (next == '=') {
        op(kOpLessEqual, 2);
      } else if (next == '>') {
        op(kOpNotEqual, 2);
      } else {
        op(kOpLess, 1);
      }
      break;
    case '>':
      next == '=' ? op(kOpGreaterEqual, 2) : op(kOpGreater, 1);
      break;
    case '=':
      next == '=' ? op(kOpEqual, 2) : op(kOpAssign, 1);
      break;
    case '&':
      if (next == '&') {
        op(kOpAnd, 2);
      } else {
        token.kind = kTokenInvalid;
        token.value = kInvalidSingleAnd;
      }
      break;
    case '|':
      if (next == '|') {
        op(kOpOr, 2);
      } else {
        token.kind = kTokenInvalid;
        token.value = kInvalidSingleOr;
      }
      break;
    case '+':
      op(kOpPlus, 1);
      break;
    case '-':
      op(kOpMinus, 1);
      break;
    case '*':
      op(kOpMultiply, 1);
      break;
    // "//" never gets here, because SkipBlanks has already consumed it as a comment.
    case '/':
      op(kOpDivide, 1);
      break;
    case '(':
      simple(kTokenOpen);
      break;
    case ')':
      simple(kTokenClose);
      break;
    case ',':
      simple(kTokenComma);
      break;
    case ';':
      simple(kTokenSemicolon);
      break;
    case '"': {
      // There are no escapes: the next quote always closes the string. For "ab" starting at 4,
      // close is 7, length is 2 and end is 8, past the closing quote.
      uint32_t close = at + 1;
      while (close < length && text[close] != '"') ++close;
      if (close >= length) {
        token.kind = kTokenInvalid;
        token.value = kInvalidUnterminatedString;
        token.end = length;
      } else {
        token.kind = kTokenString;
        token.text = text + at + 1;
        token.length = close - at - 1;
        token.end = close + 1;
      }
      break;
    }
    default:
      if (IsLetter(c)) {
        ParseWord(text, length, token);
      } else if (IsDigit(c)) {
        ParseNumber(text, length, token);
      } else {
        token.kind = kTokenInvalid;
        token.value = kInvalidSymbol;
      }
      break;
  }
  return token;
}

}  // namespace tsr
