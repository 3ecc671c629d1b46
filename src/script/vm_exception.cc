// VM exceptions do not unwind: the code is stored as the interpreter's run state and the
// debugger hook is told by its mode.
#include <cstdlib>
#include <string>

#include "script/script_context.h"

namespace tsr {

void ScriptContext::RaiseException(const char* function_name, const char* reason, uint32_t code) {
  lastExceptionCode = code;
  ++exceptionCount;
  if (debugHook == nullptr || exceptionReported != 0 || debugHookMode == 0) return;

  std::string text = "Virtual Machine Exception\n\nReason: ";
  if (reason != nullptr) text += reason;
  text += "\n";
  if (debugHookMode == 3) {
    debugHook->Report(1, text.c_str());
    std::exit(1);
  }
  if (debugHookMode >= 2) {
    // Without a script thread there is no frame to go back to: asking again could not change.
    const uint32_t answer = debugHook->Ask(1, text.c_str(), function_name);
    if (answer == 1) debugHookMode = 1;
  }
  if (debugHookMode == 1) debugHook->Report(1, text.c_str());
  exceptionReported = 1;
}

void ScriptContext::Error(const char* reason, uint32_t code) {
  RaiseException(nullptr, reason, code);
}

}  // namespace tsr
