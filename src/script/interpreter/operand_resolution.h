#pragma once
// How compiled code finds its values: operand entries resolved to value cells, and the argument
// operands of a call gathered into the cells and declarations the callee receives.

#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

// The value cell of operand `index` of the context's operand table; null (with the VM exception
// raised) for a member operand whose instance is null.
void* ResolveOperand(const ScriptContext* context, uint32_t index);

// One cell and declaration per parameter of the callee, from the operand words. False abandons
// the call: a null cell (already reported), or a null VAR_NOT_NULL argument (reported on the
// context's root, the callee's result cleared). Also false when the callee has more parameters
// than the 16 argument slots: the call is refused with a VM exception and the result cleared.
bool GatherArguments(ScriptContext* context, Funct* callee, const uint32_t* operand_words,
                     void** cells, Variable** variables);

}  // namespace tsr
