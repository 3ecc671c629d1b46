#pragma once
// Scalar arguments and results of static natives of the ScriptArgs form. Arguments are read
// straight from their cells (a missing cell reads as 0). Results and out arguments are written
// only into a variable of the expected kind that is no static array and no null marker;
// anything else is left as it is.

#include <cstdint>

#include "script/script_args.h"
#include "script/variable.h"

namespace tsr {

float GetFloatArg(const ScriptArgs* args, uint32_t index);
int32_t GetIntArg(const ScriptArgs* args, uint32_t index);

void SetFloatResult(Variable* result, float value);
void SetIntResult(Variable* result, int32_t value);
void SetBoolResult(Variable* result, bool value);

// Writes a float out (or inout) argument: its parameter must be a single float and its cell
// no null marker.
void SetFloatOutArg(const ScriptArgs* args, uint32_t index, float value);

}  // namespace tsr
