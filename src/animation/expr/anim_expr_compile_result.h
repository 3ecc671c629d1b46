#pragma once
// The outcome of one expression compile: an error code with the character it names and the
// piece of source (or the explanation) it quotes, and the warnings.

#include <cstdint>

#include "system/strings/dyn_string.h"

namespace tsr {

enum AnimExprError : int32_t {
  kExprOk = 0,
  kExprUnknownIdentifier = 1,
  kExprUnexpectedSymbol = 2,
  kExprUnexpectedOperator = 3,
  kExprUnexpectedParenthesis = 4,
  kExprUnexpectedQuotes = 5,
  kExprExpressionExpected = 6,
  kExprEndExpected = 7,
  kExprIdentifierExpected = 8,
  kExprStringExpected = 9,
  kExprNumberExpected = 10,
  kExprAndExpected = 11,
  kExprOrExpected = 12,
  kExprEqualExpected = 13,
  kExprMissingOperand = 14,
  kExprInvalidType = 15,
  kExprWrongArgumentCount = 16,
  kExprWrongArgumentTypes = 17,
  kExprTooLong = 18,
  kExprAlreadyDeclared = 19,
  kExprUnknownType = 20,
  kExprUninitialized = 21,
  kExprInternal = 22,
};

struct AnimExprCompileResult {
  int32_t error = kExprOk;
  int32_t position = 0;
  const char* text = nullptr;
  uint32_t length = 0;
  // Each warning followed by a line feed; empty without warnings.
  DynStringBase warnings;

  // The error's message (at most 256 characters); empty on success.
  DynStringBase FormatError() const;
};

}  // namespace tsr
