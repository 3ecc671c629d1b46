// Operand cells and argument gathering. The interpreter resolves ordinary operands inline
// (operand_cells.h); what lands here is the member path, which can meet a null instance, and the
// gathering of a call's arguments with its null checks.

#include "script/interpreter/operand_resolution.h"

#include <cstdio>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/operand_cells.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

constexpr const char* kNullInstanceMessage = "NULL pointer to instance";

// "NULL pointer to instance", naming the variable when it has a name.
void RaiseNullInstance(ScriptContext* vm, const Variable* variable) {
  if (vm == nullptr) return;
  if (variable == nullptr || variable->name == nullptr || variable->name[0] == '\0') {
    vm->Error(kNullInstanceMessage, 1);
    return;
  }
  char text[256];
  if (std::snprintf(text, sizeof(text), "%s. Variable '%s'", kNullInstanceMessage, variable->name) <
      0) {
    text[0] = '\0';
  }
  vm->Error(text, 1);
}

// A null argument for a parameter that must refer to an object.
bool RefersToObject(void* cell, const Variable* argument) {
  void* value = CellPointer(cell);
  if (value == nullptr) return false;
  if (Variable::IsWeakManagedRef(argument)) {
    return GetTrackedInstance(static_cast<const WeakPtrTracker*>(value)) != nullptr;
  }
  return true;
}

}  // namespace

void* ResolveMemberOperand(const OperandEntry& entry) {
  char* const storage = static_cast<char*>(*entry.base);
  auto* instance = static_cast<Instance*>(CellPointer(storage + uint32_t{entry.slot} * 8u));
  // A class-less object has no member storage the compiled code could mean.
  const Class* type = instance != nullptr ? instance->GetClass() : nullptr;
  if (type == nullptr) {
    RaiseNullInstance(CurrentScriptVM, entry.variable);
    return nullptr;
  }
  return reinterpret_cast<char*>(instance) + type->nativeSize + uint32_t{entry.memberSlot} * 4u;
}

void* ResolveOperand(const ScriptContext* context, uint32_t index) {
  return OperandCell(context->operandTable[index]);
}

bool GatherArguments(ScriptContext* context, Funct* callee, const uint32_t* operand_words,
                     void** cells, Variable** variables) {
  const uint32_t count = callee->paramCount;
  if (count > kMaxDirectArgSlots) {
    char text[256];
    if (std::snprintf(text, sizeof(text), "Too many arguments in call of '%s'",
                      callee->name != nullptr ? callee->name : "") < 0) {
      text[0] = '\0';
    }
    context->root->Error(text, 1);
    callee->ClearResult();
    return false;
  }
  const OperandEntry* operands = context->operandTable.Data();
  const bool checks_null = CurrentFramePlan(callee).checksNullArguments;
  for (uint32_t i = 0; i < count; ++i) {
    const OperandEntry& entry = operands[operand_words[i]];
    void* cell = OperandCell(entry);
    if (cell == nullptr) return false;
    cells[i] = cell;
    variables[i] = entry.variable;
    if (!checks_null) continue;
    // A parameter without declaration has no null rule.
    const Variable* param = i < callee->variables.Count() ? callee->variables[i] : nullptr;
    if (param != nullptr && (param->flags & VAR_NOT_NULL) != 0 &&
        !RefersToObject(cell, entry.variable)) {
      RaiseNullInstance(context->root, entry.variable);
      callee->ClearResult();
      return false;
    }
  }
  return true;
}

}  // namespace tsr
