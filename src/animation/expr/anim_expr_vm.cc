/*
 * Executes compiled expressions by jumping from one opcode byte straight to the next handler
 * through a label table. Opcodes come from code, while their operands come from the separate word
 * stream data, so each handler must consume exactly its own words or later ones are misread.
 * Values are raw 32-bit cells; the opcode alone decides whether they are read as int, float or
 * bool. Commands, variables, tags and times are read from the evaluation context, and table
 * functions call RunAnimExprCode again on the same stack.
 */
#include "animation/expr/anim_expr_vm.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_functions.h"
#include "animation/expr/anim_expr_math.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/runtime/compiled_control_template.h"
#include "platform/numbers/saturating_cast.h"

namespace tsr {

namespace {

using anim_expr::AsFloat;
using anim_expr::AsInt;
using anim_expr::FromFloat;
using anim_expr::FromInt;

// The first entry with this index wins. It dereferences the context and its stateStorage, so
// command opcodes cannot run with a null context.
const AnimActiveCommand* FindCommand(const AnimEvalContext* context, uint32_t index) {
  const AnimGraphControl* control = context->stateStorage;
  for (uint32_t i = 0; i < control->commandCount; ++i) {
    if (control->commands[i].index == index) return &control->commands[i];
  }
  return nullptr;
}

// Takes one byte of intParam as a signed value: with 0x0000FF04, byte 0 gives 4 and byte 1 gives
// -1. A missing command gives 0x80000000, which lies outside -128 to 127 and so cannot be confused
// with a real byte.
uint32_t CommandByte(const AnimEvalContext* context, uint32_t index, uint32_t byte) {
  const AnimActiveCommand* command = FindCommand(context, index);
  if (command == nullptr) return 0x80000000u;
  const auto bits = static_cast<uint32_t>(command->intParam);
  return FromInt(static_cast<int8_t>(bits >> (8 * byte)));
}

bool ListHas(const AnimOutputList<int32_t>& list, int32_t id) {
  for (uint32_t i = 0; i < list.count; ++i) {
    if (list.items[i] == id) return true;
  }
  return false;
}

bool HasEvent(const AnimEvalOutput& output, int32_t id) {
  for (uint32_t i = 0; i < output.events.count; ++i) {
    if (output.events.items[i].name == id) return true;
  }
  return false;
}

// The part of the time within its cycle: 2.25 gives 0.25, and -0.25 gives 0.75 because floor
// rounds down. NaN and -FLT_MAX give 0.
uint32_t LowerRTime(float lower) {
  if (lower == -FLT_MAX || std::isnan(lower)) return FromFloat(0.0f);
  return FromFloat(lower - std::floor(lower));
}

}  // namespace

uint32_t RunAnimExprCode(AnimEvalContext* context, const uint8_t* code, const uint32_t* data,
                         uint32_t* stack, AnimExprArgs args) {
  // Every run has its own locals, so a called function cannot change its caller's. Arguments fill
  // the first slots and the rest start at 0; arguments beyond the slot count are ignored.
  uint32_t locals[kAnimExprLocalCount] = {};
  const uint64_t argument_count =
      args.count < kAnimExprLocalCount ? args.count : kAnimExprLocalCount;
  for (uint64_t i = 0; i < argument_count; ++i) locals[i] = args.words[i];

  // The top cell lives in `tos`; `top` points past the last cell below it. The run's first push
  // parks the undefined `tos` in the spare cell just below the run's stack.
  uint32_t* top = stack - 1;
  uint32_t tos = 0;
  // With a null context the value arrays stay null too, so only code that reads no variable may
  // run that way.
  const AnimGraphControl* control = context ? context->stateStorage : nullptr;
  const uint32_t* const current_values = control ? control->currentValues : nullptr;
  const uint32_t* const previous_values = control ? control->previousValues : nullptr;
  const auto current = [current_values](uint32_t w) { return current_values[w]; };
  const auto previous = [previous_values](uint32_t w) { return previous_values[w]; };
  static const AnimExprFunctionRow* const kMathRows = GetAnimExprMathRows();

  // One table jump per instruction. Codes past the opcodes act as Nop: the compiler emits none,
  // and a stray byte must not leave the table.
#define TSR_NOP2 &&op_Nop, &&op_Nop,
#define TSR_NOP8 TSR_NOP2 TSR_NOP2 TSR_NOP2 TSR_NOP2
#define TSR_NOP64 TSR_NOP8 TSR_NOP8 TSR_NOP8 TSR_NOP8 TSR_NOP8 TSR_NOP8 TSR_NOP8 TSR_NOP8
  // Indexed by the opcode byte, so the entries must stand in opcode order. A new opcode takes the
  // place of one padding entry; one entry too many does not compile. Label addresses and computed
  // goto are a GCC and Clang extension.
  static void* const kTable[256] = {
      &&op_Halt, &&op_Nop, &&op_Data, &&op_Function, &&op_FunctionCall, &&op_CtxFunction,
      &&op_JumpIfZero, &&op_JumpIfNonZero, &&op_Jump, &&op_PopStack, &&op_ICmdIsSet, &&op_ICmdParam,
      &&op_ICmdParamA, &&op_ICmdParamB, &&op_ICmdParamC, &&op_ICmdParamD, &&op_FCmdParam,
      &&op_BVarChanged, &&op_IVarChanged, &&op_FVarChanged, &&op_IVarI, &&op_IVarB, &&op_FVar,
      &&op_IVarIDiff, &&op_IVarBDiff, &&op_FVarDiff, &&op_ITagIsSet, &&op_IEventIsSet,
      &&op_FDeltaTime, &&op_FLowerTime, &&op_FLowerRTime, &&op_FRemainingTime,
      &&op_IRemainingTimeLess, &&op_INeg_I, &&op_INot_I, &&op_FNeg_F, &&op_FFromInt_I,
      &&op_IFromFloat_F, &&op_IAdd_II, &&op_ISub_II, &&op_IMul_II, &&op_IDiv_II, &&op_FAdd_FF,
      &&op_FSub_FF, &&op_FMul_FF, &&op_FDiv_FF, &&op_IAnd_II, &&op_IOr_II, &&op_ICmpLT_II,
      &&op_ICmpLQ_II, &&op_ICmpEQ_II, &&op_ICmpNE_II, &&op_ICmpGQ_II, &&op_ICmpGT_II,
      &&op_ICmpLT_FF, &&op_ICmpLQ_FF, &&op_ICmpEQ_FF, &&op_ICmpNE_FF, &&op_ICmpGQ_FF,
      &&op_ICmpGT_FF, &&op_IAsgn, &&op_ILVar,
      // 194 more: codes 62 to 255.
      TSR_NOP64 TSR_NOP64 TSR_NOP64 TSR_NOP2};
  static_assert(sizeof(kTable) / sizeof(kTable[0]) == 256);
#undef TSR_NOP64
#undef TSR_NOP8
#undef TSR_NOP2
#define TSR_NEXT goto* kTable[*code++]
// Expands to two statements, so it must not be the body of an unbraced if. Pushing 5 and then 7
// writes the idle tos to stack[-1] and 5 to stack[0], and leaves 7 in tos.
#define TSR_PUSH(value) \
  *top++ = tos;         \
  tos = (value)
// a is the operand pushed first, the left one. Both are copied before tos is overwritten: with 5
// in stack[0] and 7 in tos, a - b gives -2 and top drops by one cell.
#define TSR_BINARY(expression) \
  {                            \
    const uint32_t a = *--top; \
    const uint32_t b = tos;    \
    tos = (expression);        \
  }                            \
  TSR_NEXT

  // The first opcode runs whatever it is: a leading Halt does not end the run.
  if (*code == Halt) {
    ++code;
    goto op_Nop;
  }
  TSR_NEXT;

op_Nop:
  TSR_NEXT;
op_Data:
  TSR_PUSH(*data++);
  TSR_NEXT;
// Spilling tos puts all arguments side by side in memory, first one lowest. Setting top back to
// arguments then drops them all, and the result becomes the new top. With no arguments this
// amounts to a plain push.
op_Function : {
  const AnimExprFunctionRow& row = kMathRows[*data++];
  *top++ = tos;
  uint32_t* arguments = top - row.argumentCount;
  uint32_t result = 0;
  row.math(arguments, &result);
  tos = result;
  top = arguments;
  TSR_NEXT;
}
// Looks the function up in the graph's template, so it needs a context with stateStorage. The
// callee copies its arguments into its locals before it runs, so they may stay in the caller's
// cells.
op_FunctionCall : {
  const AnimExprFunction& function = control->controlTemplate->functions[*data++];
  const uint32_t n = function.signature.argumentCount;
  *top++ = tos;
  uint32_t* arguments = top - n;
  const AnimExpr callee = function.expr;
  // The callee parks its undefined top in a spare cell of its own, above the caller's cells.
  tos = RunAnimExprCode(context, callee.code, callee.data, top + 1, {arguments, n});
  top = arguments;
  TSR_NEXT;
}
op_CtxFunction : {
  const AnimExprFunctionRow& row = GetAnimExprContextRows()[*data++];
  *top++ = tos;
  uint32_t* arguments = top - row.argumentCount;
  uint32_t result = 0;
  row.context(arguments, &result, context);
  tos = result;
  top = arguments;
  TSR_NEXT;
}
// Both offsets are signed and count from after this opcode and its two words, so the operands are
// skipped before the test. The code and data offsets must lead to the same instruction. The tested
// cell stays on the stack whether or not the jump is taken.
op_JumpIfZero:
  data += 2;
  if (tos == 0) {
    code += AsInt(data[-2]);
    data += AsInt(data[-1]);
  }
  TSR_NEXT;
op_JumpIfNonZero:
  data += 2;
  if (tos != 0) {
    code += AsInt(data[-2]);
    data += AsInt(data[-1]);
  }
  TSR_NEXT;
op_Jump:
  data += 2;
  code += AsInt(data[-2]);
  data += AsInt(data[-1]);
  TSR_NEXT;
// Drops the top by reloading the cell below it. Popping the last value brings back the idle cell
// parked at stack[-1].
op_PopStack:
  tos = *--top;
  TSR_NEXT;
op_ICmdIsSet:
  TSR_PUSH(FindCommand(context, *data++) != nullptr);
  TSR_NEXT;
op_ICmdParam : {
  const AnimActiveCommand* command = FindCommand(context, *data++);
  TSR_PUSH(command ? FromInt(command->intParam) : 0x80000000u);
  TSR_NEXT;
}
op_ICmdParamA:
  TSR_PUSH(CommandByte(context, *data++, 0));
  TSR_NEXT;
op_ICmdParamB:
  TSR_PUSH(CommandByte(context, *data++, 1));
  TSR_NEXT;
op_ICmdParamC:
  TSR_PUSH(CommandByte(context, *data++, 2));
  TSR_NEXT;
op_ICmdParamD:
  TSR_PUSH(CommandByte(context, *data++, 3));
  TSR_NEXT;
op_FCmdParam : {
  const AnimActiveCommand* command = FindCommand(context, *data++);
  TSR_PUSH(FromFloat(command ? command->floatParam : 0.0f));
  TSR_NEXT;
}
// Only the low byte counts here: a change from 0x0000 to 0x0100 gives 0, whereas op_IVarChanged
// compares the whole cell.
op_BVarChanged:
op_IVarIDiff : {
  const uint32_t w = *data++;
  TSR_PUSH((current(w) & 0xFFu) != (previous(w) & 0xFFu));
  TSR_NEXT;
}
op_IVarChanged : {
  const uint32_t w = *data++;
  TSR_PUSH(current(w) != previous(w));
  TSR_NEXT;
}
op_FVarChanged : {
  const uint32_t w = *data++;
  // Compared as floats, not bits: 0.0 and -0.0 count as unchanged, and so does a NaN difference,
  // since both tests fail on it.
  const float difference = AsFloat(current(w)) - AsFloat(previous(w));
  TSR_PUSH(difference < 0.0f || difference > 0.0f);
  TSR_NEXT;
}
op_IVarI:
  TSR_PUSH(current(*data++) & 0xFFu);
  TSR_NEXT;
op_IVarB:
op_FVar:
  TSR_PUSH(current(*data++));
  TSR_NEXT;
// Wraps modulo 2^32: 3 after 5 gives 0xFFFFFFFE, which reads as -2.
op_IVarBDiff : {
  const uint32_t w = *data++;
  TSR_PUSH(current(w) - previous(w));
  TSR_NEXT;
}
op_FVarDiff : {
  const uint32_t w = *data++;
  TSR_PUSH(FromFloat(AsFloat(current(w)) - AsFloat(previous(w))));
  TSR_NEXT;
}
// Sees the output as it stands at this moment, so tags added after the run do not count.
op_ITagIsSet : {
  const auto id = AsInt(*data++);
  TSR_PUSH(ListHas(context->output->mainPathTags, id) || ListHas(context->output->otherTags, id));
  TSR_NEXT;
}
op_IEventIsSet:
  TSR_PUSH(HasEvent(*context->output, AsInt(*data++)));
  TSR_NEXT;
op_FDeltaTime:
  TSR_PUSH(FromFloat(context->deltaTime));
  TSR_NEXT;
op_FLowerTime:
  TSR_PUSH(FromFloat(context->lowerTime));
  TSR_NEXT;
op_FLowerRTime:
  TSR_PUSH(LowerRTime(context->lowerTime));
  TSR_NEXT;
op_FRemainingTime:
  TSR_PUSH(FromFloat(context->remainingTime));
  TSR_NEXT;
// Replaces the threshold on top with the answer instead of pushing. With 0.3 remaining, a
// threshold of 0.5 or of exactly 0.3 gives 1.
op_IRemainingTimeLess:
  tos = AsFloat(tos) >= context->remainingTime;
  TSR_NEXT;
// Unsigned arithmetic keeps this defined for the smallest int, which negates to itself.
op_INeg_I:
  tos = 0u - tos;
  TSR_NEXT;
op_INot_I:
  tos = tos == 0;
  TSR_NEXT;
// Flips the sign bit only, so 0.0 becomes -0.0, which subtracting from zero would not give.
op_FNeg_F:
  tos ^= 0x80000000u;
  TSR_NEXT;
op_FFromInt_I:
  tos = FromFloat(static_cast<float>(AsInt(tos)));
  TSR_NEXT;
// A plain cast of a float outside the int32_t range is undefined in C++, hence SaturatingCast.
op_IFromFloat_F:
  tos = FromInt(SaturatingCast<int32_t>(AsFloat(tos)));
  TSR_NEXT;
// Add, subtract and multiply work on unsigned cells: the bits equal those of the signed result,
// and overflow wraps instead of being undefined.
op_IAdd_II:
  TSR_BINARY(a + b);
op_ISub_II:
  TSR_BINARY(a - b);
op_IMul_II:
  TSR_BINARY(a * b);
// A plain signed division is undefined for a zero divisor and for the smallest int divided by -1,
// so it goes through DivideWrapped.
op_IDiv_II:
  TSR_BINARY(FromInt(anim_expr::DivideWrapped(AsInt(a), AsInt(b))));
op_FAdd_FF:
  TSR_BINARY(FromFloat(AsFloat(a) + AsFloat(b)));
op_FSub_FF:
  TSR_BINARY(FromFloat(AsFloat(a) - AsFloat(b)));
op_FMul_FF:
  TSR_BINARY(FromFloat(AsFloat(a) * AsFloat(b)));
op_FDiv_FF:
  TSR_BINARY(FromFloat(AsFloat(a) / AsFloat(b)));
// Logical, not bitwise: 2 and 4 give 1. Both sides have already been evaluated; skipping one takes
// a jump.
op_IAnd_II:
  TSR_BINARY(a != 0 && b != 0);
op_IOr_II:
  TSR_BINARY(a != 0 || b != 0);
// Ordering needs the signed view, or -1 would compare as the largest value. Equality below can
// compare raw cells.
op_ICmpLT_II:
  TSR_BINARY(AsInt(a) < AsInt(b));
op_ICmpLQ_II:
  TSR_BINARY(AsInt(a) <= AsInt(b));
op_ICmpEQ_II:
  TSR_BINARY(a == b);
op_ICmpNE_II:
  TSR_BINARY(a != b);
op_ICmpGQ_II:
  TSR_BINARY(AsInt(a) >= AsInt(b));
op_ICmpGT_II:
  TSR_BINARY(AsInt(a) > AsInt(b));
// These follow float rules, so 0.0 equals -0.0, and with a NaN operand only op_ICmpNE_FF gives 1.
op_ICmpLT_FF:
  TSR_BINARY(AsFloat(a) < AsFloat(b));
op_ICmpLQ_FF:
  TSR_BINARY(AsFloat(a) <= AsFloat(b));
op_ICmpEQ_FF:
  TSR_BINARY(AsFloat(a) == AsFloat(b));
op_ICmpNE_FF:
  TSR_BINARY(AsFloat(a) != AsFloat(b));
op_ICmpGQ_FF:
  TSR_BINARY(AsFloat(a) >= AsFloat(b));
op_ICmpGT_FF:
  TSR_BINARY(AsFloat(a) > AsFloat(b));
// Expects the slot number below the value. The slot number, not the stored value, is left on top.
// The modulo keeps the index inside locals.
op_IAsgn : {
  const uint32_t slot = *--top;
  locals[slot % kAnimExprLocalCount] = tos;
  tos = slot;
  TSR_NEXT;
}
op_ILVar:
  TSR_PUSH(locals[*data++ % kAnimExprLocalCount]);
  TSR_NEXT;
#undef TSR_BINARY
#undef TSR_PUSH
#undef TSR_NEXT

// The result is the top cell; cells below it are ignored. A run that pushed nothing returns the
// initial 0.
op_Halt:
  return tos;
}

}  // namespace tsr
