#pragma once
// Script values as text: for the debugger's variable views, for call-stack and exception texts,
// and as the body of the script Format function. Every writer stays inside its capacity (cutting
// the text) and terminates the buffer when it has room for the terminator.

#include <cstdint>

#include "script/types/script_types.h"
#include "script/types/variable.h"

namespace tsr {

struct ScriptArgs;

// One variable, or with `index` >= 0 only that element of it, as "type   name = value". Arrays
// and array or set objects list their elements between "0x<address> {" and "}". Returns the
// characters written.
uint32_t FormatVariableValue(const Variable* variable, char* buffer, uint32_t capacity,
                             bool with_type, bool with_name, bool quote_strings, int32_t index);

// "NULL", "INVALID" for a pointer that cannot be an instance, else the class's own text.
// Returns the characters written.
uint32_t FormatInstancePointer(char* buffer, uint32_t capacity, const Instance* instance);

// Whether the pointer looks like a live instance: aligned, above the first 64 KiB, its header
// and its class record readable, and the class's sizes sane. Reads through a probe, so a wild
// pointer answers false instead of faulting.
bool IsReadableInstance(const void* pointer);

// Makes `destination` a self-contained copy of a variable whose value lies in `cell`: its
// declaration, then the value itself (the element pointer for a static array).
void CopyValueWithType(Variable* destination, const Variable* variable, const void* cell);

// The script Format function: argument 0 is the text, "%0" to "%9" insert the values of the
// arguments of those numbers, "%%" gives "%". `arg_count` is the number of arguments the call
// has; a placeholder at or past it, or for an omitted argument, is logged and left out.
// Returns the length written.
uint32_t FormatScriptString(const ScriptArgs* args, uint32_t arg_count, char* buffer,
                            uint32_t capacity);

}  // namespace tsr
