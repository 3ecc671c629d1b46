#pragma once
// The computer's name as the crash reports carry it.

#include "system/strings/fixed_string.h"

namespace tsr {

// The computer's name: "Unknown" when the system cannot tell it, and a name of
// 31 characters or more cut to its first 28 and "...".
void GetComputerNameString(FixedString32& out);

namespace system_info_internal {

// The computer-name rules over a name the system reported; null when it could
// not tell one. The cut never splits a UTF-8 character: one that would not fit
// whole in the 28 bytes is left out.
void AssignComputerName(const char* name, FixedString32& out);

}  // namespace system_info_internal

}  // namespace tsr
