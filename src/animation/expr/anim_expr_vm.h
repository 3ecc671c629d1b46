#pragma once
// The expression machine: a stack machine over 32-bit cells with 32 locals per run. It trusts
// its code: the compiler only emits code whose stack depth, locals and indices fit (nested
// calls included), so a run checks nothing and allocates nothing.
//
//   uint32_t cell = EvaluateAnimExpr(expr, &context);   // read as int, float or bool

#include <cstdint>

#include "animation/runtime/anim_expr.h"

namespace tsr {

class AnimEvalContext;

struct AnimExprArgs {
  const uint32_t* words = nullptr;
  uint64_t count = 0;
};

// The machine itself: runs `code` and `data` with its stack starting at `stack` (a run parks its
// empty stack's undefined top in stack[-1]). Nested function calls run on the caller's stack
// above its top.
uint32_t RunAnimExprCode(AnimEvalContext* context, const uint8_t* code, const uint32_t* data,
                         uint32_t* stack, AnimExprArgs args);

// Runs code and data on a fresh stack. A null context is for code that reads nothing from it
// (constant folding).
inline uint32_t EvaluateAnimExpr(const uint8_t* code, const uint32_t* data,
                                 AnimEvalContext* context, AnimExprArgs args = {}) {
  // The deepest stack the compiler allows, plus the spare cell in which each run (the
  // outermost and every nested call) parks its empty stack's undefined top: the machine keeps
  // its top cell in a register.
  uint32_t stack[kAnimExprStackCells + 1 + kAnimExprMaxCallNesting];
  return RunAnimExprCode(context, code, data, stack + 1, args);
}
inline uint32_t EvaluateAnimExpr(const AnimExpr& expr, AnimEvalContext* context,
                                 AnimExprArgs args = {}) {
  return EvaluateAnimExpr(expr.code, expr.data, context, args);
}

}  // namespace tsr
