#include "animation/expr/anim_expr_compare.h"

namespace tsr {
namespace {

bool IsVariableLoad(uint8_t opcode) {
  return opcode == IVarI || opcode == IVarB || opcode == FVar;
}

// The outcomes that make each comparison opcode true; 0 for other opcodes.
uint8_t TrueOutcomes(uint8_t opcode) {
  using C = AnimExprCompare;
  switch (opcode) {
    case ICmpLT_II:
      return C::kIntLess;
    case ICmpLQ_II:
      return C::kIntLess | C::kIntEqual;
    case ICmpEQ_II:
      return C::kIntEqual;
    case ICmpNE_II:
      return C::kIntLess | C::kIntGreater;
    case ICmpGQ_II:
      return C::kIntGreater | C::kIntEqual;
    case ICmpGT_II:
      return C::kIntGreater;
    case ICmpLT_FF:
      return C::kFloatLess;
    case ICmpLQ_FF:
      return C::kFloatLess | C::kFloatEqual;
    case ICmpEQ_FF:
      return C::kFloatEqual;
    case ICmpNE_FF:
      // NaN differs from everything, itself included.
      return C::kFloatLess | C::kFloatGreater | C::kFloatUnordered;
    case ICmpGQ_FF:
      return C::kFloatGreater | C::kFloatEqual;
    case ICmpGT_FF:
      return C::kFloatGreater;
    default:
      return 0;
  }
}

}  // namespace

AnimExprCompare MatchAnimExprCompare(const AnimExpr& expr) {
  AnimExprCompare match;
  if (expr.IsEmpty()) return match;
  const uint8_t* code = expr.code;
  if (expr.codeSize == 2 && code[0] == Data && code[1] == Halt && expr.dataCount == 1) {
    match.kind = AnimExprCompare::kConstant;
    match.constant = expr.data[0];
    return match;
  }
  if (expr.codeSize == 4 && IsVariableLoad(code[0]) && code[1] == Data &&
      TrueOutcomes(code[2]) != 0 && code[3] == Halt && expr.dataCount == 2) {
    match.kind = AnimExprCompare::kVariable;
    match.trueOutcomes = TrueOutcomes(code[2]);
    match.valueMask = code[0] == IVarI ? 0xFFu : ~0u;
    match.word = expr.data[0];
    match.constant = expr.data[1];
  }
  return match;
}

}  // namespace tsr
