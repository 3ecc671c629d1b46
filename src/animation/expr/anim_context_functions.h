#pragma once
// The expression language's context functions: the 46 rows through which expressions read
// commands, variables, tags, events, times, the level of detail, attachments, the anim set and
// random numbers of the running graph. Half compile to one instruction; the others call back
// with the evaluation context.

#include <cstdint>

namespace tsr {

// The context rows in their fixed order (row 0 "IsCommand" to row 45 "GetEventWeight").
inline constexpr uint32_t kAnimContextFunctionCount = 46;

// Registers the rows once per process, before the first compile; true when they are
// registered (also on later calls).
bool RegisterAnimContextFunctions();

}  // namespace tsr
