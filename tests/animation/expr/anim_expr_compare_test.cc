/*
 * Checks the shortcut that answers simple compiled comparisons and constants without running the
 * machine. Each text is compiled once and offered to MatchAnimExprCompare; when it yields a shape,
 * that shape and the machine both run over a table of variable values and must return the same
 * cell. Texts outside the supported forms must stay unmatched, so that they are left to the
 * machine. The second test does the same for code that is empty or has an extra instruction.
 */
#include "animation/expr/anim_expr_compare.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "animation/expr/anim_expr_cells.h"
#include "support/worlds/anim_expr_world.h"

namespace tsr {
namespace {

using anim_expr::FromFloat;
using anim_expr::FromInt;

// matched says whether the text must be recognised. The variable has to stand on the left of one
// comparison with a constant, so "0.5 < speed" is not matched although it means the same as a
// matched form; a lone constant is matched, a lone variable is not.
struct Case {
  const char* text;
  uint8_t type;
  bool matched;
};

// Conditions and durations as graphs write them, with int and float operands mixed both ways;
// the shapes must answer exactly what the machine answers for every value, NaN included. (An
// int compared with a float constant compiles to an int comparison.)
constexpr Case kCases[] = {
    {"speed > 0.5", kAnimExprInt, true},    {"speed < 0.3", kAnimExprInt, true},
    {"speed >= 2", kAnimExprInt, true},     {"speed <= -1.5", kAnimExprInt, true},
    {"speed == 0", kAnimExprInt, true},     {"speed != 0", kAnimExprInt, true},
    {"gear == 3", kAnimExprInt, true},      {"gear != 3", kAnimExprInt, true},
    {"gear > -2", kAnimExprInt, true},      {"gear < 2", kAnimExprInt, true},
    {"gear >= 0", kAnimExprInt, true},      {"gear <= 0", kAnimExprInt, true},
    {"flag == 1", kAnimExprInt, true},      {"gear > 2.5", kAnimExprInt, true},
    {"speed * 2 > 1", kAnimExprInt, false}, {"0.5 < speed", kAnimExprInt, false},
    {"flag", kAnimExprInt, false},          {"gear", kAnimExprInt, false},
    {"0.3", kAnimExprFloat, true},          {"3", kAnimExprFloat, true},
    {"speed", kAnimExprFloat, false},       {"gear == 3 && speed > 1", kAnimExprInt, false},
};

struct Values {
  float speed;
  int32_t gear;
  uint32_t flag;
};

// The values sit where a shortcut could differ from the machine: the float just below 0.5,
// negative zero, NaN with either sign, infinities, the smallest denormal and both ends of int. For
// the flag, 0x101 counts as 1 and 0xFF00 as 0, because only the low byte is read.
const Values kValues[] = {
    {0.5f, 3, 1},
    {0.49999997f, -2, 0},
    {-0.0f, 0, 0x101},  // a bool keeps its value in the low byte
    {std::numeric_limits<float>::quiet_NaN(), INT_MIN, 0xFF00},
    {-std::numeric_limits<float>::quiet_NaN(), INT_MAX, 0xFF},
    {std::numeric_limits<float>::infinity(), 2, 1},
    {-std::numeric_limits<float>::infinity(), -3, 0},
    {2.0f, 4, 1},
    {-1.5f, 1, 0},
    {std::numeric_limits<float>::denorm_min(), 2, 0},
};

TEST(AnimExprCompareTest, ShapesAnswerAsTheMachineForEveryValue) {
  test::AnimExprWorld world;
  const uint32_t speed = world.AddVariable("speed", kAnimVariableFloat);
  const uint32_t gear = world.AddVariable("gear", kAnimVariableInt);
  const uint32_t flag = world.AddVariable("flag", kAnimVariableBool);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    AnimExprCompileResult result;
    const AnimExpr expr = world.Compile(c.text, c.type, &result);
    ASSERT_FALSE(expr.IsEmpty());
    const AnimExprCompare shape = MatchAnimExprCompare(expr);
    EXPECT_EQ(shape.IsMatched(), c.matched);
    // Without a shape there is nothing to compare; such an expression is the machine's alone.
    if (!shape.IsMatched()) continue;
    for (const Values& v : kValues) {
      world.current[speed] = FromFloat(v.speed);
      world.current[gear] = FromInt(v.gear);
      world.current[flag] = v.flag;
      SCOPED_TRACE(testing::Message() << v.speed << " " << v.gear << " " << v.flag);
      // Both sides return raw cells, so equality here means equal bits. The shape was matched
      // before these values were set and must read the variables at each run.
      EXPECT_EQ(RunAnimExprCompare(shape, world.current), world.Run(expr));
    }
  }
}

TEST(AnimExprCompareTest, EmptyAndLongerCodeAreLeftToTheMachine) {
  test::AnimExprWorld world;
  world.AddVariable("speed", kAnimVariableFloat);
  // An expression that has only a type and no code must be turned down before any instruction is
  // looked at.
  EXPECT_FALSE(MatchAnimExprCompare(AnimExpr(kAnimExprInt)).IsMatched());
  AnimExpr expr = world.Compile("speed > 0.5", kAnimExprInt);
  // Same instructions with a trailing one: not the shape.
  uint8_t longer[] = {expr.code[0], expr.code[1], expr.code[2], Nop, Halt};
  // The data is passed on unchanged, so the extra Nop is the only difference from an expression of
  // a matched form.
  expr.Set(longer, sizeof(longer), expr.data, expr.dataCount);
  EXPECT_FALSE(MatchAnimExprCompare(expr).IsMatched());
}

}  // namespace
}  // namespace tsr
