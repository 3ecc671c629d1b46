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

namespace tsr {

namespace {

using anim_expr::AsFloat;
using anim_expr::AsInt;
using anim_expr::FromFloat;
using anim_expr::FromInt;

const AnimActiveCommand* FindCommand(const AnimEvalContext* context, uint32_t index) {
  const AnimGraphControl* control = context->stateStorage;
  for (uint32_t i = 0; i < control->commandCount; ++i) {
    if (control->commands[i].index == index) return &control->commands[i];
  }
  return nullptr;
}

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

uint32_t LowerRTime(float lower) {
  if (lower == -FLT_MAX || std::isnan(lower)) return FromFloat(0.0f);
  return FromFloat(lower - std::floor(lower));
}

}  // namespace

uint32_t EvaluateAnimExpr(const uint8_t* code, const uint32_t* data, AnimEvalContext* context,
                          AnimExprArgs args) {
  uint32_t stack[kAnimExprStackCells];
  AnimExprVmState state{code, stack, data};
  return RunAnimExprCode(context, state, args);
}

uint32_t RunAnimExprCode(AnimEvalContext* context, AnimExprVmState& state, AnimExprArgs args) {
  uint32_t locals[kAnimExprLocalCount] = {};
  const uint64_t argument_count =
      args.count < kAnimExprLocalCount ? args.count : kAnimExprLocalCount;
  for (uint64_t i = 0; i < argument_count; ++i) locals[i] = args.words[i];

  const uint8_t* code = state.code;
  const uint32_t* data = state.data;
  uint32_t* top = state.top;
  const AnimGraphControl* control = context ? context->stateStorage : nullptr;
  const auto current = [&](uint32_t w) { return control->currentValues[w]; };
  const auto previous = [&](uint32_t w) { return control->previousValues[w]; };

  uint8_t opcode = *code++;
  do {
    switch (opcode) {
      case Nop:
        break;
      case Data:
        *top++ = *data++;
        break;
      case Function: {
        const AnimExprFunctionRow& row = GetAnimExprMathRows()[*data++];
        uint32_t* arguments = top - row.argumentCount;
        uint32_t result = 0;
        row.math(arguments, &result);
        *arguments = result;
        top = arguments + 1;
        break;
      }
      case FunctionCall: {
        const AnimExprFunction& function = control->controlTemplate->functions[*data++];
        const uint32_t n = function.signature.argumentCount;
        uint32_t* arguments = top - n;
        const AnimExpr callee = function.expr;
        AnimExprVmState nested{callee.code, top, callee.data};
        const uint32_t result = RunAnimExprCode(context, nested, {arguments, n});
        *arguments = result;
        top = arguments + 1;
        break;
      }
      case CtxFunction: {
        const AnimExprFunctionRow& row = GetAnimExprContextRows()[*data++];
        uint32_t* arguments = top - row.argumentCount;
        uint32_t result = 0;
        row.context(arguments, &result, context);
        *arguments = result;
        top = arguments + 1;
        break;
      }
      case JumpIfZero:
      case JumpIfNonZero:
      case Jump: {
        const auto code_offset = AsInt(data[0]);
        const auto data_offset = AsInt(data[1]);
        data += 2;
        const bool taken = opcode == Jump || ((top[-1] == 0) == (opcode == JumpIfZero));
        if (taken) {
          code += code_offset;
          data += data_offset;
        }
        break;
      }
      case PopStack:
        --top;
        break;
      case ICmdIsSet:
        *top++ = FindCommand(context, *data++) != nullptr;
        break;
      case ICmdParam: {
        const AnimActiveCommand* command = FindCommand(context, *data++);
        *top++ = command ? FromInt(command->intParam) : 0x80000000u;
        break;
      }
      case ICmdParamA:
      case ICmdParamB:
      case ICmdParamC:
      case ICmdParamD:
        *top++ = CommandByte(context, *data++, opcode - ICmdParamA);
        break;
      case FCmdParam: {
        const AnimActiveCommand* command = FindCommand(context, *data++);
        *top++ = FromFloat(command ? command->floatParam : 0.0f);
        break;
      }
      case BVarChanged:
      case IVarIDiff: {
        const uint32_t w = *data++;
        *top++ = (current(w) & 0xFFu) != (previous(w) & 0xFFu);
        break;
      }
      case IVarChanged: {
        const uint32_t w = *data++;
        *top++ = current(w) != previous(w);
        break;
      }
      case FVarChanged: {
        const uint32_t w = *data++;
        const float difference = AsFloat(current(w)) - AsFloat(previous(w));
        *top++ = difference < 0.0f || difference > 0.0f;
        break;
      }
      case IVarI:
        *top++ = current(*data++) & 0xFFu;
        break;
      case IVarB:
      case FVar:
        *top++ = current(*data++);
        break;
      case IVarBDiff: {
        const uint32_t w = *data++;
        *top++ = current(w) - previous(w);
        break;
      }
      case FVarDiff: {
        const uint32_t w = *data++;
        *top++ = FromFloat(AsFloat(current(w)) - AsFloat(previous(w)));
        break;
      }
      case ITagIsSet: {
        const auto id = AsInt(*data++);
        *top++ =
            ListHas(context->output->mainPathTags, id) || ListHas(context->output->otherTags, id);
        break;
      }
      case IEventIsSet:
        *top++ = HasEvent(*context->output, AsInt(*data++));
        break;
      case FDeltaTime:
        *top++ = FromFloat(context->deltaTime);
        break;
      case FLowerTime:
        *top++ = FromFloat(context->lowerTime);
        break;
      case FLowerRTime:
        *top++ = LowerRTime(context->lowerTime);
        break;
      case FRemainingTime:
        *top++ = FromFloat(context->remainingTime);
        break;
      case IRemainingTimeLess:
        top[-1] = AsFloat(top[-1]) >= context->remainingTime;
        break;
      case INeg_I:
        top[-1] = 0u - top[-1];
        break;
      case INot_I:
        top[-1] = top[-1] == 0;
        break;
      case FNeg_F:
        top[-1] ^= 0x80000000u;
        break;
      case FFromInt_I:
        top[-1] = FromFloat(static_cast<float>(AsInt(top[-1])));
        break;
      case IFromFloat_F:
        top[-1] = FromInt(anim_expr::FloatToIntSaturated(AsFloat(top[-1])));
        break;
      case IAdd_II:
        --top;
        top[-1] += top[0];
        break;
      case ISub_II:
        --top;
        top[-1] -= top[0];
        break;
      case IMul_II:
        --top;
        top[-1] *= top[0];
        break;
      case IDiv_II:
        --top;
        top[-1] = FromInt(anim_expr::DivideWrapped(AsInt(top[-1]), AsInt(top[0])));
        break;
      case FAdd_FF:
        --top;
        top[-1] = FromFloat(AsFloat(top[-1]) + AsFloat(top[0]));
        break;
      case FSub_FF:
        --top;
        top[-1] = FromFloat(AsFloat(top[-1]) - AsFloat(top[0]));
        break;
      case FMul_FF:
        --top;
        top[-1] = FromFloat(AsFloat(top[-1]) * AsFloat(top[0]));
        break;
      case FDiv_FF:
        --top;
        top[-1] = FromFloat(AsFloat(top[-1]) / AsFloat(top[0]));
        break;
      case IAnd_II:
        --top;
        top[-1] = top[-1] != 0 && top[0] != 0;
        break;
      case IOr_II:
        --top;
        top[-1] = top[-1] != 0 || top[0] != 0;
        break;
      case ICmpLT_II:
        --top;
        top[-1] = AsInt(top[-1]) < AsInt(top[0]);
        break;
      case ICmpLQ_II:
        --top;
        top[-1] = AsInt(top[-1]) <= AsInt(top[0]);
        break;
      case ICmpEQ_II:
        --top;
        top[-1] = top[-1] == top[0];
        break;
      case ICmpNE_II:
        --top;
        top[-1] = top[-1] != top[0];
        break;
      case ICmpGQ_II:
        --top;
        top[-1] = AsInt(top[-1]) >= AsInt(top[0]);
        break;
      case ICmpGT_II:
        --top;
        top[-1] = AsInt(top[-1]) > AsInt(top[0]);
        break;
      case ICmpLT_FF:
        --top;
        top[-1] = AsFloat(top[-1]) < AsFloat(top[0]);
        break;
      case ICmpLQ_FF:
        --top;
        top[-1] = AsFloat(top[-1]) <= AsFloat(top[0]);
        break;
      case ICmpEQ_FF:
        --top;
        top[-1] = AsFloat(top[-1]) == AsFloat(top[0]);
        break;
      case ICmpNE_FF:
        --top;
        top[-1] = AsFloat(top[-1]) != AsFloat(top[0]);
        break;
      case ICmpGQ_FF:
        --top;
        top[-1] = AsFloat(top[-1]) >= AsFloat(top[0]);
        break;
      case ICmpGT_FF:
        --top;
        top[-1] = AsFloat(top[-1]) > AsFloat(top[0]);
        break;
      case IAsgn:
        --top;
        locals[top[-1] % kAnimExprLocalCount] = top[0];
        break;
      case ILVar:
        *top++ = locals[*data++ % kAnimExprLocalCount];
        break;
      default:
        break;
    }
    opcode = *code++;
  } while (opcode != Halt);
  state.code = code;
  state.top = top;
  state.data = data;
  return top[-1];
}

}  // namespace tsr
