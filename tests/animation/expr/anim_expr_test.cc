/*
 * Checks the lookup tables for type names, opcode names and operand counts, and the copy and move
 * behaviour of the AnimExpr handle. The handle refers to code and data arrays that live elsewhere,
 * so copies share the same pointers.
 */
#include "animation/runtime/anim_expr.h"

#include <gtest/gtest.h>

#include <utility>

namespace tsr {
namespace {

TEST(AnimExprTest, TablesAnswerForTheirCodes) {
  EXPECT_STREQ(AnimExprTypeName(65), "ERROR");
  EXPECT_STREQ(AnimExprTypeName(0), "ERROR");
  EXPECT_STREQ(AnimExprTypeName(36), "cmdVar");
  EXPECT_STREQ(AnimExprOpcodeName(ILVar), "ILVar");
  // Each count is the number of data words that belong to the opcode, not the number of values it
  // takes from the stack.
  const std::pair<uint8_t, uint32_t> operands[] = {
      {FunctionCall, 1}, {JumpIfNonZero, 2}, {IRemainingTimeLess, 0}, {IAsgn, 0}, {ILVar, 1},
      {IEventIsSet, 1},  {Halt, 0}};
  for (auto [opcode, count] : operands) {
    EXPECT_EQ(AnimExprOperandCount(opcode), count) << AnimExprOpcodeName(opcode);
  }
}

TEST(AnimExprTest, MovedFromHandleIsEmptyAndInt) {
  static const uint8_t code[] = {Data, Halt};
  static const uint32_t data[] = {7};
  // A float handle is used so that the reset to int after the move can be seen.
  AnimExpr source(kAnimExprFloat);
  source.Set(code, 2, data, 1);
  AnimExpr copy = source;
  EXPECT_EQ(copy.code, code);
  AnimExpr moved = std::move(source);
  EXPECT_EQ(moved.code, code);
  EXPECT_EQ(moved.resultType, kAnimExprFloat);
  EXPECT_EQ(source.resultType, kAnimExprInt);  // NOLINT: the moved-from state is the point
  EXPECT_EQ(source.code, nullptr);
  EXPECT_EQ(source.dataCount, 0u);
}

}  // namespace
}  // namespace tsr
