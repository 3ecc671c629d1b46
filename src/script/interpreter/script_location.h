#pragma once
// Where the running script is, as a text for log scopes and messages.

#include "system/strings/dyn_string.h"

namespace tsr {

// "file,line" of the topmost script frame of the current script thread that has a line entry;
// otherwise the text is "script" and the result false.
bool GetScriptLocationText(DynStringBase& text);

}  // namespace tsr
