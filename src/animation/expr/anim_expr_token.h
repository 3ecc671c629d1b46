#pragma once
// The expression tokenizer: cuts a text into identifiers, literals, operators, parentheses and
// separators. Positions are byte offsets from the start of the text.

#include <cstdint>

namespace tsr {

enum AnimExprTokenKind : uint8_t {
  kTokenInvalid = 0,
  kTokenIdentifier,
  kTokenString,
  kTokenInt,
  kTokenFloat,
  kTokenOperator,
  kTokenOpen,
  kTokenClose,
  kTokenComma,
  kTokenSemicolon,
  kTokenEnd,
};

// Sub-codes of an invalid token.
enum AnimExprInvalidToken : uint32_t {
  kInvalidSymbol = 0,
  kInvalidUnterminatedString = 1,
  kInvalidIdentifier = 2,
  kInvalidStringExpected = 3,
  kInvalidNoDigits = 4,
  kInvalidSingleAnd = 5,
  kInvalidSingleOr = 6,
  kInvalidEqualExpected = 7,
};

enum AnimExprOperator : uint32_t {
  kOpNot = 0,
  kOpPlus,
  kOpMinus,
  kOpMultiply,
  kOpDivide,
  kOpAnd,
  kOpOr,
  kOpLess,
  kOpLessEqual,
  kOpEqual,
  kOpNotEqual,
  kOpGreaterEqual,
  kOpGreater,
  kOpAssign,
};
inline constexpr uint32_t kAnimExprOperatorCount = 14;
const char* AnimExprOperatorName(uint32_t op);

struct AnimExprToken {
  uint8_t kind = kTokenEnd;
  uint32_t position = 0;
  // Identifiers and strings: the text (a string's without its quotes) and its length.
  const char* text = nullptr;
  uint32_t length = 0;
  // Literals' value bits, operator codes, invalid sub-codes.
  uint32_t value = 0;
  // Where the tokenizer stopped: the source from position up to here is the token's text.
  uint32_t end = 0;
  // The identifier is the keyword "if".
  bool isIf = false;
};

// The token that starts at or after `position` in `text` of `length` bytes.
AnimExprToken NextAnimExprToken(const char* text, uint32_t length, uint32_t position);

}  // namespace tsr
