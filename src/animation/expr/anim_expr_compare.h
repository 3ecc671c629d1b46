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

#include "animation/expr/anim_expr.h"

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
// variable values as the machine does.
uint32_t RunAnimExprCompare(const AnimExprCompare& compare, const uint32_t* current_values);

}  // namespace tsr
