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
#include "animation/expr/anim_expr_cells.h"

namespace tsr {

struct AnimExprCompare {
  enum Kind : uint8_t { kNoMatch, kConstant, kVariable };
  // The outcomes of comparing the variable with the constant; a comparison is the set of those
  // that make it true. The low four are the float ones, the high four the int ones.
  enum Outcome : uint8_t {
    kFloatLess = 1,
    kFloatEqual = 2,
    kFloatGreater = 4,
    kFloatUnordered = 8,  // either side NaN
    kIntLess = 16,
    kIntEqual = 32,
    kIntGreater = 64,
  };
  Kind kind = kNoMatch;
  // The comparison as a set of outcomes, of a kVariable.
  uint8_t trueOutcomes = 0;
  // A bool variable keeps its value in the low byte.
  uint32_t valueMask = ~0u;
  uint32_t word = 0;
  uint32_t constant = 0;

  bool IsMatched() const { return kind != kNoMatch; }
};

// The shape of `expr`, or kNoMatch for anything the machine must run.
AnimExprCompare MatchAnimExprCompare(const AnimExpr& expr);

// The cell the machine would return for a matched expression, reading the instance's current
// variable values as the machine does. Inline and without branches on the kind of comparison:
// a machine's transitions each compare differently, which a jump per comparison mispredicts.
inline uint32_t RunAnimExprCompare(const AnimExprCompare& compare, const uint32_t* current_values) {
  if (compare.kind != AnimExprCompare::kVariable) return compare.constant;
  const uint32_t a = current_values[compare.word] & compare.valueMask;
  const uint32_t b = compare.constant;
  const float fa = anim_expr::AsFloat(a);
  const float fb = anim_expr::AsFloat(b);
  const int32_t ia = anim_expr::AsInt(a);
  const int32_t ib = anim_expr::AsInt(b);
  const uint32_t outcomes =
      static_cast<uint32_t>(fa < fb) | static_cast<uint32_t>(fa == fb) << 1 |
      static_cast<uint32_t>(fa > fb) << 2 | static_cast<uint32_t>(fa != fa || fb != fb) << 3 |
      static_cast<uint32_t>(ia < ib) << 4 | static_cast<uint32_t>(a == b) << 5 |
      static_cast<uint32_t>(ia > ib) << 6;
  return (outcomes & compare.trueOutcomes) != 0;
}

}  // namespace tsr
