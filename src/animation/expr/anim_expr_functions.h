#pragma once
// The built-in function tables the compiler and the machine share: the math rows, and the
// context rows that the animation library registers at start-up (before the first compile;
// the tables are read-only while graphs compile and run). Each table has a name map that
// lists a name's rows in table order.

#include <cstdint>

#include "animation/runtime/anim_expr_function_row.h"
#include "system/strings/string_view.h"

namespace tsr {

inline constexpr uint32_t kAnimExprMaxContextRows = 128;

// Appends a context row; false when the table is full.
bool RegisterAnimExprContextFunction(const AnimExprFunctionRow& row);
const AnimExprFunctionRow* GetAnimExprContextRows();
uint32_t GetAnimExprContextRowCount();

struct AnimExprRowList {
  const uint16_t* rows = nullptr;
  uint32_t count = 0;
};
// The rows of a name, in table order; none for an unknown name.
AnimExprRowList FindAnimExprMathRows(StringView name);
AnimExprRowList FindAnimExprContextRows(StringView name);

// The name maps' key hash.
uint32_t AnimExprFunctionNameHash(StringView name);

}  // namespace tsr
