#pragma once
// The shapes of compiled expression that graphs use most, run without the expression machine:
// a constant, and one variable compared with a constant ("speed > 0.5", "gear == 3"). A state
// machine tries its transitions' conditions for every instance on every update, and these
// shapes cost the machine's set-up more than their two instructions.
//
//   AnimExprCompare compare = MatchAnimExprCompare(expr);
//   uint32_t cell = compare.IsMatched() ? RunAnimExprCompare(compare, values)
//                                       : EvaluateAnimExpr(expr, &context);

#include <cstdint>

#include "animation/expr/anim_expr_cells.h"
#include "animation/runtime/anim_expr.h"

namespace tsr {

struct AnimExprCompare {
  enum Kind : uint8_t { kNoMatch, kConstant, kVariable };
  Kind kind = kNoMatch;
  // The load (IVarI, IVarB, FVar) and comparison (ICmp*) opcodes of a kVariable.
  uint8_t load = 0;
  uint8_t compare = 0;
  uint32_t word = 0;
  uint32_t constant = 0;

  bool IsMatched() const { return kind != kNoMatch; }
};

// The shape of `expr`, or kNoMatch for anything the machine must run.
AnimExprCompare MatchAnimExprCompare(const AnimExpr& expr);

// The cell the machine would return for a matched expression, reading the instance's current
// variable values as the machine does. Inline: it stands in for a call of the machine.
inline uint32_t RunAnimExprCompare(const AnimExprCompare& compare, const uint32_t* current_values) {
  if (compare.kind != AnimExprCompare::kVariable) return compare.constant;
  uint32_t a = current_values[compare.word];
  // A bool variable keeps its value in the low byte.
  if (compare.load == IVarI) a &= 0xFFu;
  const uint32_t b = compare.constant;
  switch (compare.compare) {
    case ICmpLT_II:
      return anim_expr::AsInt(a) < anim_expr::AsInt(b);
    case ICmpLQ_II:
      return anim_expr::AsInt(a) <= anim_expr::AsInt(b);
    case ICmpEQ_II:
      return a == b;
    case ICmpNE_II:
      return a != b;
    case ICmpGQ_II:
      return anim_expr::AsInt(a) >= anim_expr::AsInt(b);
    case ICmpGT_II:
      return anim_expr::AsInt(a) > anim_expr::AsInt(b);
    case ICmpLT_FF:
      return anim_expr::AsFloat(a) < anim_expr::AsFloat(b);
    case ICmpLQ_FF:
      return anim_expr::AsFloat(a) <= anim_expr::AsFloat(b);
    case ICmpEQ_FF:
      return anim_expr::AsFloat(a) == anim_expr::AsFloat(b);
    case ICmpNE_FF:
      return anim_expr::AsFloat(a) != anim_expr::AsFloat(b);
    case ICmpGQ_FF:
      return anim_expr::AsFloat(a) >= anim_expr::AsFloat(b);
    default:
      return anim_expr::AsFloat(a) > anim_expr::AsFloat(b);
  }
}

}  // namespace tsr
