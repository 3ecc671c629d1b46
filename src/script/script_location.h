#pragma once
// Where the running script is, as a text for log scopes and messages.

namespace tsr {

// The current script location; never null.
const char* GetScriptLocationText();

}  // namespace tsr
