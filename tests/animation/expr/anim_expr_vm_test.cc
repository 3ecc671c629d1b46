/*
 * Runs small hand-written programs through EvaluateAnimExpr and checks the 32-bit cell each one
 * leaves. Program collects opcodes and operand words in two parallel streams and adds the final
 * Halt when run. The fixture links a control, its template and an output to an evaluation context,
 * for the opcodes that read variables, commands, functions or time. Floats travel as raw bits in
 * the cells, so float results are read back through AsFloat.
 */
#include "animation/expr/anim_expr_vm.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "animation/expr/anim_expr_cells.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/runtime/compiled_control_template.h"

namespace tsr {
namespace {

using anim_expr::AsFloat;
using anim_expr::FromFloat;
using anim_expr::FromInt;

// Hand-written code: opcodes with their operand words.
struct Program {
  std::vector<uint8_t> code;
  std::vector<uint32_t> data;

  // Returns the program itself so that calls chain. The words must match the opcode's operand
  // count, or later opcodes would read the wrong data.
  Program& Op(uint8_t opcode, std::initializer_list<uint32_t> words = {}) {
    code.push_back(opcode);
    data.insert(data.end(), words);
    return *this;
  }
  // Halt is added to a copy, so the same program can be extended and run again. The context may
  // stay null for programs that read nothing from it.
  uint32_t Run(AnimEvalContext* context = nullptr, AnimExprArgs args = {}) {
    std::vector<uint8_t> halted = code;
    halted.push_back(Halt);
    return EvaluateAnimExpr(halted.data(), data.data(), context, args);
  }
};

class AnimExprVmTest : public testing::Test {
 protected:
  // The context only points at the other members, so a test can change control_, current_ or
  // previous_ at any time before Run. The variable count has to match the length of the two
  // arrays.
  AnimExprVmTest() {
    control_.controlTemplate = &template_;
    control_.variableCount = 2;
    control_.currentValues = current_;
    control_.previousValues = previous_;
    context_.stateStorage = &control_;
    context_.output = &output_;
  }

  CompiledControlTemplate template_;
  uint32_t current_[2] = {};
  uint32_t previous_[2] = {};
  AnimGraphControl control_;
  AnimEvalOutput output_;
  AnimEvalContext context_;
};

TEST_F(AnimExprVmTest, DataHaltAndJumpsKeepTheirOperand) {
  EXPECT_EQ(Program().Op(Data, {7}).Run(), 7u);
  // A JumpIfZero that finds 1 falls through and leaves the 1.
  EXPECT_EQ(Program().Op(Data, {1}).Op(JumpIfZero, {1, 1}).Op(Nop).Run(), 1u);
  // Taken: skips the Data of 5 and its word.
  EXPECT_EQ(Program().Op(Data, {0}).Op(JumpIfZero, {1, 1}).Op(Data, {5}).Run(), 0u);
  // Jump skips two opcodes and one data word, that is PopStack, Data and its 5. Execution resumes
  // at Nop with the 2 still on the stack.
  EXPECT_EQ(Program().Op(Data, {2}).Op(Jump, {2, 1}).Op(PopStack).Op(Data, {5}).Op(Nop).Run(), 2u);
}

TEST_F(AnimExprVmTest, FunctionCallRunsTheCalleeOnItsArgumentsAsLocals) {
  // local0 * 10 + local1 + local5: the arguments fill locals 0 and 1, the others are 0.
  Program callee;
  // For f(3, 4) this gives 3 * 10 + 4 + 0 = 34. Reading local 5 shows that locals beyond the
  // arguments start at zero.
  callee.Op(ILVar, {0}).Op(Data, {10}).Op(IMul_II).Op(ILVar, {1}).Op(IAdd_II).Op(ILVar, {5});
  callee.Op(IAdd_II).Op(Halt);
  AnimExprFunction function;
  function.expr.Set(callee.code.data(), static_cast<uint32_t>(callee.code.size()),
                    callee.data.data(), static_cast<uint32_t>(callee.data.size()));
  // The call relies on this count to know how many stack values to take. With 2 it takes the 3 and
  // the 4 and leaves the 100 for the IAdd_II that follows.
  function.signature.argumentCount = 2;
  template_.functions.push_back(function);

  // 100 + f(3, 4): the result takes the place of the two arguments.
  Program caller;
  caller.Op(Data, {100}).Op(Data, {3}).Op(Data, {4}).Op(FunctionCall, {0}).Op(IAdd_II);
  EXPECT_EQ(caller.Run(&context_), 134u);
}

TEST_F(AnimExprVmTest, InactiveCommandsGiveSentinelsAndParametersSplitIntoBytes) {
  // Without an active command 3 the integer forms answer 0x80000000, while the float form answers
  // plain 0.
  EXPECT_EQ(Program().Op(ICmdParam, {3}).Run(&context_), 0x80000000u);
  EXPECT_EQ(Program().Op(ICmdParamB, {3}).Run(&context_), 0x80000000u);
  EXPECT_EQ(AsFloat(Program().Op(FCmdParam, {3}).Run(&context_)), 0.0f);
  EXPECT_EQ(Program().Op(ICmdIsSet, {3}).Run(&context_), 0u);

  control_.commandCount = 1;
  // Command 3 with the integer parameter 0x00FF8001, which is 16744449, and the float parameter
  // 2.5.
  control_.commands[0] = {3, 0x00FF8001, 2.5f};
  EXPECT_EQ(Program().Op(ICmdIsSet, {3}).Run(&context_), 1u);
  EXPECT_EQ(Program().Op(ICmdParam, {3}).Run(&context_), 16744449u);
  // The bytes from lowest to highest are 01, 80, FF and 00, each read as a signed 8-bit value.
  const int32_t bytes[] = {1, -128, -1, 0};
  for (uint8_t i = 0; i < 4; ++i) {
    // Adding i works only while the four byte opcodes have consecutive values starting at
    // ICmdParamA.
    EXPECT_EQ(Program().Op(ICmdParamA + i, {3}).Run(&context_), FromInt(bytes[i])) << int{i};
  }
  EXPECT_EQ(AsFloat(Program().Op(FCmdParam, {3}).Run(&context_)), 2.5f);
}

TEST_F(AnimExprVmTest, IntegerArithmeticWrapsAndNeverTraps) {
  struct Case {
    int32_t a, b;
    uint8_t opcode;
    int32_t expected;
  };
  // Division truncates towards zero, so -7 / 2 is -3, and a divisor of 0 gives back the dividend.
  // INT_MIN / -1 has no 32-bit result and stays INT_MIN. The other cases keep the low 32 bits:
  // 0x10000 * 0x10000 is 2^32, which leaves 0.
  const Case cases[] = {
      {-7, 2, IDiv_II, -3},
      {-7, 0, IDiv_II, -7},
      {INT_MIN, -1, IDiv_II, INT_MIN},
      {INT_MAX, 1, IAdd_II, INT_MIN},
      {INT_MIN, 1, ISub_II, INT_MAX},
      {0x10000, 0x10000, IMul_II, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Program().Op(Data, {FromInt(c.a)}).Op(Data, {FromInt(c.b)}).Op(c.opcode).Run(),
              FromInt(c.expected))
        << c.a << " " << AnimExprOpcodeName(c.opcode) << " " << c.b;
  }
  EXPECT_EQ(Program().Op(Data, {FromInt(INT_MIN)}).Op(INeg_I).Run(), FromInt(INT_MIN));

  // Conversion drops the fraction, clamps values outside the int range to its nearest end and
  // turns NaN into 0.
  const std::pair<float, int32_t> conversions[] = {
      {-2.9f, -2}, {3e9f, INT_MAX}, {-3e9f, INT_MIN}, {NAN, 0}};
  for (auto [value, expected] : conversions) {
    EXPECT_EQ(Program().Op(Data, {FromFloat(value)}).Op(IFromFloat_F).Run(), FromInt(expected))
        << value;
  }
}

TEST_F(AnimExprVmTest, AssignmentLeavesTheSlotIndex) {
  Program program;
  // Stores 99 in local 3. The slot index stays on the stack as the result, not the assigned value.
  program.Op(Data, {3}).Op(Data, {99}).Op(IAsgn);
  EXPECT_EQ(program.Run(), 3u);
  // Extends the same program, which runs again from its start: the index is popped and local 3 is
  // read back.
  program.Op(PopStack).Op(ILVar, {3});
  EXPECT_EQ(program.Run(), 99u);
}

TEST_F(AnimExprVmTest, LowerRelativeTimeIsTheFraction) {
  // The fraction is measured from the next lower whole number, so -0.25 gives 0.75. The lowest
  // float is a special case that gives 0.
  const std::pair<float, float> cases[] = {{-FLT_MAX, 0.0f}, {2.25f, 0.25f}, {-0.25f, 0.75f}};
  for (auto [lower, expected] : cases) {
    context_.lowerTime = lower;
    EXPECT_EQ(AsFloat(Program().Op(FLowerRTime).Run(&context_)), expected) << lower;
  }
}

TEST_F(AnimExprVmTest, VariableChangesCompareCurrentWithPrevious) {
  // 0x101 and 0x201 share the low byte 01, so the byte comparison sees no change while the
  // whole-word one does. Their difference is 257 - 513 = -0x100.
  current_[0] = 0x101;
  previous_[0] = 0x201;  // the low bytes agree
  // A NaN is not reported as a change by FVarChanged, although it compares unequal to 1.0.
  current_[1] = FromFloat(NAN);
  previous_[1] = FromFloat(1.0f);
  EXPECT_EQ(Program().Op(BVarChanged, {0}).Run(&context_), 0u);
  EXPECT_EQ(Program().Op(IVarChanged, {0}).Run(&context_), 1u);
  EXPECT_EQ(Program().Op(IVarBDiff, {0}).Run(&context_), FromInt(-0x100));
  EXPECT_EQ(Program().Op(FVarChanged, {1}).Run(&context_), 0u);
  EXPECT_EQ(Program().Op(IVarI, {0}).Run(&context_), 1u);
}

}  // namespace
}  // namespace tsr
