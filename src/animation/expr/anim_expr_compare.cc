#include "animation/expr/anim_expr_compare.h"

#include "animation/expr/anim_expr_cells.h"

namespace tsr {
namespace {

using anim_expr::AsFloat;
using anim_expr::AsInt;

bool IsVariableLoad(uint8_t opcode) {
  return opcode == IVarI || opcode == IVarB || opcode == FVar;
}

bool IsComparison(uint8_t opcode) {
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

uint32_t RunAnimExprCompare(const AnimExprCompare& compare, const uint32_t* current_values) {
  if (compare.kind != AnimExprCompare::kVariable) return compare.constant;
  uint32_t a = current_values[compare.word];
  // A bool variable keeps its value in the low byte.
  if (compare.load == IVarI) a &= 0xFFu;
  const uint32_t b = compare.constant;
  switch (compare.compare) {
    case ICmpLT_II:
      return AsInt(a) < AsInt(b);
    case ICmpLQ_II:
      return AsInt(a) <= AsInt(b);
    case ICmpEQ_II:
      return a == b;
    case ICmpNE_II:
      return a != b;
    case ICmpGQ_II:
      return AsInt(a) >= AsInt(b);
    case ICmpGT_II:
      return AsInt(a) > AsInt(b);
    case ICmpLT_FF:
      return AsFloat(a) < AsFloat(b);
    case ICmpLQ_FF:
      return AsFloat(a) <= AsFloat(b);
    case ICmpEQ_FF:
      return AsFloat(a) == AsFloat(b);
    case ICmpNE_FF:
      return AsFloat(a) != AsFloat(b);
    case ICmpGQ_FF:
      return AsFloat(a) >= AsFloat(b);
    default:
      return AsFloat(a) > AsFloat(b);
  }
}

}  // namespace tsr
