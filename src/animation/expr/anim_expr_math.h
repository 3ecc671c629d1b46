#pragma once
// The expression language's pure functions: one row per overload, in the order whose index the
// Function instruction carries. They need no context, so constant calls fold at compile time.

#include <cstdint>

#include "animation/runtime/anim_expr_function_row.h"

namespace tsr {

inline constexpr uint32_t kAnimExprMathRowCount = 35;

const AnimExprFunctionRow* GetAnimExprMathRows();

}  // namespace tsr
