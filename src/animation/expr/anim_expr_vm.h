#pragma once
// The expression machine: a stack machine over 32-bit cells with 32 locals per run. It trusts
// its code: the compiler only emits code whose stack depth, locals and indices fit (nested
// calls included), so a run checks nothing and allocates nothing.
//
//   uint32_t cell = EvaluateAnimExpr(expr, &context);   // read as int, float or bool

#include <cstdint>

#include "animation/expr/anim_expr.h"

namespace tsr {

class AnimEvalContext;

struct AnimExprArgs {
  const uint32_t* words = nullptr;
  uint64_t count = 0;
};

struct AnimExprVmState {
  const uint8_t* code;
  uint32_t* top;
  const uint32_t* data;
};

// Runs code and data on a fresh 32-cell stack. A null context is for code that reads nothing
// from it (constant folding).
uint32_t EvaluateAnimExpr(const uint8_t* code, const uint32_t* data, AnimEvalContext* context,
                          AnimExprArgs args = {});
inline uint32_t EvaluateAnimExpr(const AnimExpr& expr, AnimEvalContext* context,
                                 AnimExprArgs args = {}) {
  return EvaluateAnimExpr(expr.code, expr.data, context, args);
}

// The machine itself; nested function calls run on the caller's stack above its top.
uint32_t RunAnimExprCode(AnimEvalContext* context, AnimExprVmState& state, AnimExprArgs args);

}  // namespace tsr
