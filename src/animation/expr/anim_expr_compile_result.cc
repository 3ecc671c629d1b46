/*
 * Turns the error code of a compile into a readable message. FormatError looks for the code first
 * among the formats that quote a piece of text and then among those that name only the character,
 * and treats the remaining codes itself. The two lookups return null for codes that are not
 * theirs, which passes the search on.
 */
#include "animation/expr/anim_expr_compile_result.h"

#include <cstdio>

namespace tsr {

namespace {

// Messages that quote the source text (%.*s) before the character.
const char* QuotingFormat(int32_t error) {
  // A format returned from here consumes a length, a pointer and the position, in that order;
  // FormatError passes exactly these.
  switch (error) {
    case kExprUnknownIdentifier:
      return "Unknown identifier '%.*s' (character %d)";
    case kExprUnexpectedSymbol:
      return "Unexpected symbol '%.*s' (character %d)";
    case kExprUnexpectedOperator:
      return "Unexpected operator '%.*s' (character %d)";
    case kExprUnexpectedParenthesis:
      return "Unexpected parenthesis '%.*s' (character %d)";
    case kExprUnexpectedQuotes:
      return "Unexpected quotes '%.*s' (character %d)";
    case kExprWrongArgumentCount:
      return "Wrong argument count for function '%.*s' (character %d)";
    case kExprWrongArgumentTypes:
      return "Wrong argument types for function '%.*s' (character %d)";
    case kExprAlreadyDeclared:
      return "Variable '%.*s' already declared. (character %d)";
    case kExprUninitialized:
      return "Uninitialized variable '%.*s'. (character %d)";
    default:
      return nullptr;
  }
}

// Messages that name only the character.
const char* PositionFormat(int32_t error) {
  switch (error) {
    case kExprExpressionExpected:
      return "Expression expected (character %d)";
    case kExprEndExpected:
      return "End expected (character %d)";
    case kExprIdentifierExpected:
      return "Identifier expected (character %d)";
    case kExprStringExpected:
      return "String expected (character %d)";
    case kExprNumberExpected:
      return "Number expected (character %d)";
    case kExprAndExpected:
      return "&& expected (character %d)";
    case kExprOrExpected:
      return "|| expected (character %d)";
    case kExprEqualExpected:
      return "== expected (character %d)";
    case kExprMissingOperand:
      return "Missing operand (character %d)";
    default:
      return nullptr;
  }
}

}  // namespace

DynStringBase AnimExprCompileResult::FormatError() const {
  char buffer[257];
  // Without text the length must be 0 as well, or %.*s would be told to read past the empty string
  // used instead.
  const int length = static_cast<int>(text ? this->length : 0);
  const char* quoted = text ? text : "";
  if (error == kExprOk) return {};
  // snprintf cuts a long quotation to fit the buffer and still ends it with a NUL, so the closing
  // quote and the position can be missing.
  if (const char* format = QuotingFormat(error)) {
    std::snprintf(buffer, sizeof(buffer), format, length, quoted, position);
  } else if (const char* format = PositionFormat(error)) {
    std::snprintf(buffer, sizeof(buffer), format, position);
  } else if (error == kExprInvalidType) {
    // The quoted text may be an explanation instead of source, as in "Invalid type 'If statement
    // without arguments.' (character 4)".
    if (length == 0) {
      std::snprintf(buffer, sizeof(buffer), "Invalid type (character %d)", position);
    } else {
      std::snprintf(buffer, sizeof(buffer), "Invalid type '%.*s' (character %d)", length, quoted,
                    position);
    }
  } else if (error == kExprTooLong) {
    return DynStringBase("Expression too long.");
  } else {
    // Reached by codes without a message of their own, such as kExprInternal.
    return DynStringBase("Unknown error in expression");
  }
  return DynStringBase(buffer);
}

}  // namespace tsr
