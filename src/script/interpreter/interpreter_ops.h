#pragma once
// The interpreter's instructions that leave its loop: calls, thread calls, object creation and
// deletion, value-stack groups and typed element access. Each takes the activation's state it
// needs; the loop keeps its instruction pointer and tables in locals.

#include <cstdint>

#include "script/interpreter/bytecode.h"
#include "script/interpreter/script_thread.h"
#include "script/types/script_types.h"

namespace tsr {

// OP_CALL_SCRIPT: the callee's frame with its arguments passed and the live temporaries saved, or
// null when the call did not start (go on after the instruction).
ScriptFrame* BeginScriptCall(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                             const uint32_t* ip);
void CallNativeInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                           const uint32_t* ip);
void CallNativeDirectInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                                 ScriptFrame* frame, const uint32_t* ip);
void CallMethodDirectInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                                 ScriptFrame* frame, const uint32_t* ip);
void CallThreadInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                           ScriptFrame* frame, const uint32_t* ip);
void NewInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                    const uint32_t* ip);

enum class DeleteOutcome {
  kNext,    // nothing was deleted: the next instruction
  kReturn,  // the frames down to the stop depth ran on the deleted instance: leave Execute
  kResume,  // go on at the top frame's instruction pointer
};
DeleteOutcome DeleteInstruction(ScriptContext* vm, ScriptThread* thread, uint32_t stop_depth,
                                const uint32_t* ip, void* cell, const Variable* variable);
void ReleaseInstruction(void* cell, const Variable* variable, int32_t count);

// Opcodes 25-30 and 31-36.
void PushInstruction(ScriptContext* vm, ScriptThread* thread, uint32_t opcode, void* cell,
                     const Variable* variable, int32_t count);
void PopInstruction(ScriptContext* vm, ScriptThread* thread, uint32_t opcode, void* cell,
                    const Variable* variable, int32_t count);

// OP_GET_ELEMENT / OP_SET_ELEMENT (the index already checked), OP_COPY_ARRAY.
void GetElement(ScriptContext* vm, void* array_cell, const Variable* array, void* destination,
                const Variable* destination_variable, uint32_t index);
void SetElement(ScriptContext* vm, void* source, const Variable* source_variable, void* array_cell,
                const Variable* array, uint32_t index);
// Elements of the array the operand's cell points at, when its declaration gives them (a static
// array of known size), else UINT32_MAX; `element` is the declaration that decides an element's
// size, or null for 4-byte elements. An index is checked with one unsigned compare.
uint32_t ElementLimit(const Variable* array, const Variable* element);
void RaiseIndexOutOfRange(ScriptContext* vm, int32_t index, uint32_t limit);
void CopyArray(ScriptContext* vm, void* source, const Variable* source_variable, void* destination,
               Variable* destination_variable, bool copy_elements);

// Counted, as the two-operand instructions define it: a managed reference that is not one of
// the root's built-in variables.
bool IsCountedOperand(const Variable* variable);

}  // namespace tsr
