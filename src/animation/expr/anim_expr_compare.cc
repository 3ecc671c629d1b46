/*
 * Recognizes, from the bytes and word count of compiled code, a lone constant or one variable load
 * compared with a constant. Anything else, an empty expression included, is left to the machine as
 * kNoMatch.
 */
#include "animation/expr/anim_expr_compare.h"

namespace tsr {
namespace {

bool IsVariableLoad(uint8_t opcode) {
  return opcode == IVarI || opcode == IVarB || opcode == FVar;
}

bool IsComparison(uint8_t opcode) {
  // Relies on the comparison opcodes, int and float, having consecutive numbers.
  return opcode >= ICmpLT_II && opcode <= ICmpGT_FF;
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
  if (expr.codeSize == 4 && IsVariableLoad(code[0]) && code[1] == Data && IsComparison(code[2]) &&
      code[3] == Halt && expr.dataCount == 2) {
    match.kind = AnimExprCompare::kVariable;
    match.load = code[0];
    match.compare = code[2];
    match.word = expr.data[0];
    match.constant = expr.data[1];
  }
  return match;
}

}  // namespace tsr
