/*
 * Fills the table of context functions that expressions may call and supplies the callbacks behind
 * part of them. A row gives the argument types and either one opcode or a callback; the compiler
 * picks a row by name and types, and a callback receives its argument cells, a result cell and the
 * evaluation context. Callbacks read events, times, attachments and variable cells from the
 * context, and those lookups give zero when a pointer they need is null. Drawing a random number
 * changes state: it advances the instance's generator.
 */
#include "animation/expr/anim_context_functions.h"

#include <cmath>
#include <cstring>

#include "animation/animset/anim_set_instance.h"
#include "animation/events/anim_time.h"
#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_functions.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_eval_output.h"
#include "animation/runtime/anim_expr.h"
#include "animation/runtime/anim_expr_function_row.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/runtime/anim_node_ref.h"

namespace tsr {

using anim_expr::AsFloat;
using anim_expr::AsInt;
using anim_expr::FromFloat;

namespace {

// ----- Rows -----

struct Argument {
  uint8_t type;
  const char* name;
};

// The row keeps the name pointers, not copies of the text, so the strings must outlive the table.
// The compiler compares argumentCount with the number of arguments in a call before it looks at
// the types.
AnimExprFunctionRow Row(const char* name, uint8_t result, std::initializer_list<Argument> args,
                        uint8_t emit, bool as_data, AnimExprContextCallback callback,
                        bool post_eval) {
  AnimExprFunctionRow row;
  row.name = name;
  row.resultType = result;
  row.argumentCount = static_cast<uint32_t>(args.size());
  uint32_t i = 0;
  for (const Argument& argument : args) {
    row.argumentTypes[i] = argument.type;
    row.argumentNames[i] = argument.name;
    ++i;
  }
  row.emitKind = emit;
  row.argsAsData = as_data ? 1 : 0;
  row.context = callback;
  row.flags = post_eval ? kAnimExprPostEval : 0;
  return row;
}

// A row that compiles to one instruction. With arguments, argsAsData is set: the compiler
// evaluates them while compiling and stores the results as the instruction's data words, so they
// must be constants or references. IsCommand on command 2 becomes ICmdIsSet with the word 2.
AnimExprFunctionRow Inline(const char* name, uint8_t result, std::initializer_list<Argument> args,
                           uint8_t opcode, bool post_eval = false) {
  return Row(name, result, args, opcode, args.size() > 0, nullptr, post_eval);
}

// A row that calls back at run time. Its arguments stay code, so a computed value can be passed as
// well as a constant, and the callback finds them in args in the order they were written.
AnimExprFunctionRow Call(const char* name, uint8_t result, std::initializer_list<Argument> args,
                         AnimExprContextCallback callback, bool post_eval = false) {
  return Row(name, result, args, kAnimExprEmitCall, false, callback, post_eval);
}

// ----- What the callbacks read -----

AnimGraphControl* Control(AnimEvalContext* context) {
  return context ? context->stateStorage : nullptr;
}

// When several events share a name, the first in the list wins. The result points into the
// output's own list and must not outlive it.
const AnimOutputEvent* FindOutputEvent(AnimEvalContext* context, int32_t name) {
  if (context == nullptr || context->output == nullptr) return nullptr;
  const AnimOutputList<AnimOutputEvent>& events = context->output->events;
  for (uint32_t i = 0; i < events.count; ++i) {
    if (events.items[i].name == name) return &events.items[i];
  }
  return nullptr;
}

// The instance's animation a source id names, with the group's current column when the id
// gives none; null when anything is missing.
const AnimData* FindSourceAnimation(AnimEvalContext* context, int32_t source) {
  const char* text = AnimNameText(source);
  if (context == nullptr || context->animSetInstance == nullptr || text == nullptr) return nullptr;
  const auto* instance = static_cast<const AnimSetInstance*>(context->animSetInstance);
  if (instance->GetTemplate() == nullptr) return nullptr;
  const int32_t reference = instance->GetTemplate()->FindAnimationByPath(text);
  int32_t resolved = -1;
  // ResolveAnimation needs somewhere to write the completed reference and the slot; this lookup
  // uses neither.
  int32_t flat = -1;
  // Without group columns the count passed is 0, so a reference that gives no column resolves to
  // column 0.
  return ResolveAnimation(
      reference, *instance, context->groupColumns,
      context->groupColumns ? static_cast<uint32_t>(instance->GetTemplate()->GetGroupCount()) : 0,
      resolved, flat);
}

// Accepts null data so that callers can pass the result of FindSourceAnimation straight in and
// test once for either failure.
const AnimDataEvent* FindDataEvent(const AnimData* data, int32_t name) {
  if (data == nullptr) return nullptr;
  const uint32_t found =
      FindAnimEvent(data->events.data(), static_cast<uint32_t>(data->events.size()), name);
  return found == kNoAnimEvent ? nullptr : &data->events[found];
}

// The previous and current cells of a variable; false for an index past the variables.
bool VariableCells(AnimEvalContext* context, uint32_t index, uint32_t& previous,
                   uint32_t& current) {
  // On false, previous and current are left unset, so callers must return before they read them.
  // The index check comes before the arrays are read, and being unsigned it also stops an index
  // that was negative as an int.
  AnimGraphControl* control = Control(context);
  if (control == nullptr || index >= control->variableCount || control->currentValues == nullptr ||
      control->previousValues == nullptr) {
    return false;
  }
  previous = control->previousValues[index];
  current = control->currentValues[index];
  return true;
}

uint32_t Bit(bool value) {
  return value ? 1u : 0u;
}

uint8_t Byte(uint32_t cell) {
  return static_cast<uint8_t>(cell & 0xFF);
}

// Reduces a whole argument cell to 0 or 1 so that it can be compared with the low byte of a bool
// variable. An argument of 256 gives 1, although its low byte is 0.
uint8_t AsBool(uint32_t cell) {
  return cell != 0 ? 1 : 0;
}

// ----- Callbacks -----

void IsAnyCommand(const uint32_t*, uint32_t* result, AnimEvalContext* context) {
  AnimGraphControl* control = Control(context);
  *result = Bit(control != nullptr && control->commandCount > 0);
}

void IsAttachment(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  *result = 0;
  if (context == nullptr || context->attachments == nullptr) return;
  for (uint32_t i = 0; i < context->attachmentCount; ++i) {
    // The scan goes on after a match; a later entry that does not match leaves the 1 in place.
    if (context->attachments[i].bindingId == AsInt(args[0])) *result = 1;
  }
}

void GetOutputEventDuration(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  // A missing event gives 0, which an expression cannot tell from an event of no length.
  const AnimOutputEvent* event = FindOutputEvent(context, AsInt(args[0]));
  *result = FromFloat(event ? event->end - event->start : 0.0f);
}

void GetSourceEventDuration(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  // args[0] is the name id of the source and args[1] that of the event. Unlike
  // GetOutputEventDuration, this reads the animation's own data, so the event need not be in the
  // current output.
  const AnimDataEvent* event =
      FindDataEvent(FindSourceAnimation(context, AsInt(args[0])), AsInt(args[1]));
  *result = FromFloat(event ? event->duration : 0.0f);
}

void GetAnimationLength(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  const AnimData* data = FindSourceAnimation(context, AsInt(args[0]));
  *result = FromFloat(data ? data->length : 0.0f);
}

void GetSourceEventTime(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  const AnimDataEvent* event =
      FindDataEvent(FindSourceAnimation(context, AsInt(args[0])), AsInt(args[1]));
  *result = FromFloat(event ? event->time : 0.0f);
}

void GetUpperRTime(const uint32_t*, uint32_t* result, AnimEvalContext* context) {
  *result = FromFloat(context ? context->upperTime : 0.0f);
}

// The result keeps the sign of upperTime, as fmod does: 2.25 gives 0.25, and -0.25 stays -0.25.
void GetUpperNTime(const uint32_t*, uint32_t* result, AnimEvalContext* context) {
  *result = FromFloat(context ? std::fmod(context->upperTime, 1.0f) : 0.0f);
}

// Whether the phase `duration` lies in [from, to), a window of the cycle that may reach past its
// end: a window ending after 1 also holds the phases of the next cycle's start.
bool PhaseInWindow(float from, float to, float duration) {
  // With the window [0.9, 1.1), a phase of 0.95 passes the first test, and a phase of 0.05 passes
  // the second as 1.05. A phase equal to the end of the window is outside.
  return (from <= duration && duration < to) || (from <= duration + 1.0f && duration + 1.0f < to);
}

// The window starts at the upper time and looks ahead by lowerStep. With upperTime 2.95 and a step
// of 0.1 it is [0.95, 1.05), so the phases 0.97 and 0.02 both count as passed.
void UpperNTimePassed(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  *result = 0;
  if (context == nullptr) return;
  const float duration = AsFloat(args[0]);
  auto now = static_cast<float>(std::fmod(static_cast<double>(context->upperTime), 1.0));
  // Moves the negative remainder of a negative time into [0, 1), the range in which phases are
  // compared.
  if (now < 0.0f) now += 1.0f;
  *result = Bit(PhaseInWindow(now, now + context->lowerStep, duration));
}

// The window looks back from the lower time. With lowerTime 1.02 and lowerStep 0.1 it begins at
// 0.915 and ends at 0.02, which becomes 1.02; the phases 0.95 and 0.01 are inside, 0.5 is not.
void LowerNTimePassed(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  *result = 0;
  if (context == nullptr) return;
  const float duration = AsFloat(args[0]);
  // The window reaches back 5% further than one step, so a phase right at the start of the step is
  // not lost to rounding.
  const float before_step = context->lowerTime - context->lowerStep * 1.05f;
  auto from = static_cast<float>(std::fmod(static_cast<double>(before_step), 1.0));
  auto to = static_cast<float>(std::fmod(static_cast<double>(context->lowerTime), 1.0));
  // The window began before time 0. With lowerTime 0.05 and lowerStep 0.1, from is -0.055 and to
  // is 0.05; moving both by one cycle gives [0.945, 1.05) and keeps the width.
  if (from < 0.0f) {
    from += 1.0f;
    to += 1.0f;
  } else if (to < from) {
    // The step crossed a whole number: the window runs on into the next cycle.
    to += 1.0f;
  }
  *result = Bit(PhaseInWindow(from, to, duration));
}

void GetStateTime(const uint32_t*, uint32_t* result, AnimEvalContext* context) {
  *result = FromFloat(context ? context->stateTime : 0.0f);
}

void GetLod(const uint32_t*, uint32_t* result, AnimEvalContext* context) {
  *result = context ? context->lod : 0;
}

void HasAnyVariableChanged(const uint32_t*, uint32_t* result, AnimEvalContext* context) {
  // Compares whole cells bit by bit, whatever the kinds of the variables. A float going from 0.0
  // to -0.0 therefore counts as a change here, while FloatChangedFrom sees the two as equal.
  AnimGraphControl* control = Control(context);
  *result = 0;
  if (control == nullptr || control->currentValues == nullptr ||
      control->previousValues == nullptr) {
    return;
  }
  *result = Bit(std::memcmp(control->previousValues, control->currentValues,
                            control->variableCount * sizeof(uint32_t)) != 0);
}

// args[0] is the variable's index, not its value: the row asks for a variable reference, and the
// compiler passes such an argument on without loading it. True when the value moved away from
// args[1], wherever it went.
void BoolChangedFrom(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current)) return;
  *result = Bit(Byte(previous) != Byte(current) && Byte(previous) == AsBool(args[1]));
}

// Cells are compared as they are, since equal ints have equal bits.
void IntChangedFrom(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current)) return;
  *result = Bit(previous != current && previous == args[1]);
}

// Compares as floats, so 0.0 and -0.0 are the same value, and a NaN for the old value or the
// argument makes the result 0.
void FloatChangedFrom(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current)) return;
  *result = Bit(AsFloat(previous) != AsFloat(current) && AsFloat(previous) == AsFloat(args[1]));
}

// Needs a real change: with equal from and to arguments the result is 0, because previous and
// current would have to be equal and different at once.
void BoolChangedFromTo(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current)) return;
  *result = Bit(Byte(current) == AsBool(args[2]) && Byte(previous) != Byte(current) &&
                Byte(previous) == AsBool(args[1]));
}

void IntChangedFromTo(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current)) return;
  *result = Bit(current == args[2] && previous != current && previous == args[1]);
}

void FloatChangedFromTo(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current)) return;
  *result = Bit(AsFloat(current) == AsFloat(args[2]) && AsFloat(previous) != AsFloat(current) &&
                AsFloat(previous) == AsFloat(args[1]));
}

// Whether previous and current differ by the kind the control template declares.
uint32_t DiffersByKind(AnimEvalContext* context, uint32_t index, uint32_t previous,
                       uint32_t current) {
  // Reads through Control without a null check, so it may be called only after VariableCells has
  // returned true for the same context.
  const CompiledControlTemplate* controls = Control(context)->controlTemplate;
  // Without a declared kind the cells count as different. The callers have already matched the
  // current value, so they then report 1 whether or not it changed.
  if (controls == nullptr || index >= controls->variables.size()) return 1;
  switch (controls->variables[index].kind) {
    case kAnimVariableInt:
    case kAnimVariableString:
      return Bit(previous != current);
    case kAnimVariableFloat:
      return Bit(AsFloat(previous) != AsFloat(current));
    case kAnimVariableBool:
      return Bit(Byte(previous) != Byte(current));
    default:
      return 1;
  }
}

// The current value is matched first, read as the function's own argument type; the change itself
// is then judged by the declared kind. The int and float versions below work the same way.
void BoolChangedTo(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current) || Byte(current) != AsBool(args[1])) {
    return;
  }
  *result = DiffersByKind(context, args[0], previous, current);
}

void IntChangedTo(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current) || current != args[1]) return;
  *result = DiffersByKind(context, args[0], previous, current);
}

void FloatChangedTo(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  uint32_t previous, current;
  *result = 0;
  if (!VariableCells(context, args[0], previous, current) || AsFloat(current) != AsFloat(args[1])) {
    return;
  }
  *result = DiffersByKind(context, args[0], previous, current);
}

// One PCG32 step of the instance's generator, as a fraction of 2^32; 0 without an instance.
float NextRandom(AnimEvalContext* context) {
  AnimGraphControl* control = Control(context);
  AnimRandomState* random = control ? control->GetRandomState() : nullptr;
  if (random == nullptr) return 0.0f;
  // The output is made from the state before the step, and the new state is stored at once, so
  // each call moves the instance's sequence on by one. Setting the low bit of the increment keeps
  // it odd, which the generator needs for its full period.
  const uint64_t old = random->state;
  random->state = old * 6364136223846793005ull + (random->increment | 1u);
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<uint32_t>(old >> 59u);
  // Rotates right by the top five bits of the old state. The & 31 matters when rotation is 0: a
  // shift by 32 would be undefined, while a shift by 0 just gives the same bits again.
  const uint32_t output = (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
  return static_cast<float>(static_cast<double>(output) * 0x1p-32);
}

void Random01(const uint32_t*, uint32_t* result, AnimEvalContext* context) {
  *result = FromFloat(NextRandom(context));
}

// The argument is a percentage: 25 is compared as 0.25 with the draw. A percentage of 0 or less
// gives 0 because the comparison is strict. Without a generator the draw is 0, so a positive
// percentage gives 1.
void RandomPerc(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  const float draw = NextRandom(context);
  *result = Bit(AsFloat(args[0]) * 0.01f > draw);
}

float Smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

// fmin and fmax prefer a number to a NaN, so a NaN comes out as 1.
float Clamp01(float value) {
  return std::fmax(std::fmin(value, 1.0f), 0.0f);
}

// Fades an event in after its start and out before its end. Start and end are offsets from now, so
// -start is the time already spent in the event. With start -0.1, end 0.4 and both blend times
// 0.2, the fade in is at 0.5, the fade out is still 1, and the weight is 0.5.
void GetEventWeight(const uint32_t* args, uint32_t* result, AnimEvalContext* context) {
  const AnimOutputEvent* event = FindOutputEvent(context, AsInt(args[0]));
  if (event == nullptr) {
    *result = FromFloat(0.0f);
    return;
  }
  const float blend_in = AsFloat(args[1]);
  const float blend_out = AsFloat(args[2]);
  // A blend time of 0 or less means no fade on that side; the test also keeps the division away
  // from 0.
  const float in = blend_in > 0.0f ? Smooth(Clamp01(-event->start / blend_in)) : 1.0f;
  const float out = blend_out > 0.0f ? Smooth(Clamp01(event->end / blend_out)) : 1.0f;
  *result = FromFloat(out * in);
}

bool RegisterRows() {
  constexpr uint8_t kBool = kAnimExprBool;
  constexpr uint8_t kInt = kAnimExprInt;
  constexpr uint8_t kFloat = kAnimExprFloat;
  constexpr uint8_t kString = kAnimExprString;
  const Argument cmd{kAnimExprCmdVar, "cmdVar"};
  const Argument bool_var{kAnimExprBoolVar, "boolVar"};
  const Argument int_var{kAnimExprIntVar, "intVar"};
  const Argument float_var{kAnimExprFloatVar, "floatVar"};
  const Argument event{kString, "eventName"};
  const Argument source{kString, "animationSourceId"};
  const Argument duration{kFloat, "duration"};
  // The position of a row is the index that compiled code carries, so inserting, removing or
  // moving a row changes what already compiled code calls. Rows may share a name: the compiler
  // separates them by argument count and types, and of equally good rows it takes the first that
  // the lookup lists.
  const AnimExprFunctionRow rows[kAnimContextFunctionCount] = {
      Inline("IsCommand", kBool, {cmd}, ICmdIsSet),
      Call("IsAnyCommand", kBool, {}, IsAnyCommand),
      Inline("IsEvent", kBool, {event}, IEventIsSet, true),
      Inline("IsTag", kBool, {{kString, "tagName"}}, ITagIsSet),
      Call("IsAttachment", kBool, {{kString, "attachmentName"}}, IsAttachment),
      Inline("GetCommandI", kInt, {cmd}, ICmdParam),
      Inline("GetCommandIa", kInt, {cmd}, ICmdParamA),
      Inline("GetCommandIb", kInt, {cmd}, ICmdParamB),
      Inline("GetCommandIc", kInt, {cmd}, ICmdParamC),
      Inline("GetCommandId", kInt, {cmd}, ICmdParamD),
      Inline("GetCommandF", kFloat, {cmd}, FCmdParam),
      Call("GetEventDuration", kFloat, {event}, GetOutputEventDuration, true),
      Call("GetEventDuration", kFloat, {source, event}, GetSourceEventDuration),
      Call("GetEventDuration", kFloat, {source, event}, GetSourceEventDuration),
      Call("GetAnimationLength", kFloat, {source}, GetAnimationLength),
      Call("GetEventTime", kFloat, {source, event}, GetSourceEventTime),
      Inline("GetDeltaTime", kFloat, {}, FDeltaTime),
      Inline("GetLowerTime", kFloat, {}, FLowerTime, true),
      Inline("GetLowerRTime", kFloat, {}, FLowerRTime, true),
      Inline("GetRemainingTime", kFloat, {}, FRemainingTime, true),
      // The duration stays code: it is computed, not an operand word.
      Row("RemainingTimeLess", kBool, {duration}, IRemainingTimeLess, false, nullptr, true),
      Call("GetUpperRTime", kFloat, {}, GetUpperRTime),
      Call("GetUpperNTime", kFloat, {}, GetUpperNTime),
      Call("UpperNTimePassed", kBool, {duration}, UpperNTimePassed),
      Call("LowerNTimePassed", kBool, {duration}, LowerNTimePassed, true),
      Call("GetStateTime", kFloat, {}, GetStateTime),
      Call("GetLOD", kInt, {}, GetLod),
      Call("HasAnyVariableChanged", kBool, {}, HasAnyVariableChanged),
      Inline("HasVariableChanged", kBool, {bool_var}, BVarChanged),
      Inline("HasVariableChanged", kBool, {int_var}, IVarChanged),
      Inline("HasVariableChanged", kBool, {float_var}, FVarChanged),
      Call("HasVariableChanged", kBool, {bool_var, {kInt, "previousValue"}}, BoolChangedFrom),
      Call("HasVariableChanged", kBool, {int_var, {kInt, "previousValue"}}, IntChangedFrom),
      Call("HasVariableChanged", kBool, {float_var, {kFloat, "previousValue"}}, FloatChangedFrom),
      Call("HasVariableChanged", kBool, {bool_var, {kInt, "fromValue"}, {kInt, "toValue"}},
           BoolChangedFromTo),
      Call("HasVariableChanged", kBool, {int_var, {kInt, "fromValue"}, {kInt, "toValue"}},
           IntChangedFromTo),
      Call("HasVariableChanged", kBool, {float_var, {kFloat, "fromValue"}, {kFloat, "toValue"}},
           FloatChangedFromTo),
      Call("HasVariableChangedTo", kBool, {bool_var, {kInt, "expectedValue"}}, BoolChangedTo),
      Call("HasVariableChangedTo", kBool, {int_var, {kInt, "expectedValue"}}, IntChangedTo),
      Call("HasVariableChangedTo", kBool, {float_var, {kFloat, "expectedValue"}}, FloatChangedTo),
      Inline("VariableDiff", kBool, {bool_var}, IVarIDiff),
      Inline("VariableDiff", kInt, {int_var}, IVarBDiff),
      Inline("VariableDiff", kFloat, {float_var}, FVarDiff),
      Call("Random01", kFloat, {}, Random01),
      Call("RandomPerc", kInt, {{kFloat, "percentProbability"}}, RandomPerc),
      Call("GetEventWeight", kFloat, {event, {kFloat, "blendInTime"}, {kFloat, "blendOutTime"}},
           GetEventWeight, true),
  };
  for (const AnimExprFunctionRow& row : rows) {
    // Stops at the first row that is refused; the rows before it stay registered.
    if (!RegisterAnimExprContextFunction(row)) return false;
  }
  return true;
}

}  // namespace

bool RegisterAnimContextFunctions() {
  // The static keeps the outcome of the first call, so a failed registration is not tried again.
  // Its initialization is also safe when several threads call at once.
  static const bool registered = RegisterRows();
  return registered;
}

}  // namespace tsr
