#pragma once
// Argument reading and result writing shared by the natives of the built-in value types. A cell
// that is missing or a null marker reads as zero (or null); a result is written only into a
// variable of the expected kind that is no static array and no null marker.

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/types/script_types.h"

namespace tsr::BasicValues {

VarType* TypeArg(const ScriptArgs* args, uint32_t index);
// Null for a missing or null text.
const char* TextArg(const ScriptArgs* args, uint32_t index);

// The function's result when it may receive a value of `kind`; null otherwise.
Variable* WritableResult(Funct* funct, uint32_t kind);

void WriteTypeResult(Funct* funct, VarType* type);
// Copies the text into the result (null is the empty text).
void WriteTextResult(Funct* funct, const char* text);

}  // namespace tsr::BasicValues
