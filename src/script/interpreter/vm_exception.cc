// VM exceptions do not unwind: the code is stored as the interpreter's run state and the
// debugger hook is told by its mode.
#include <cstdlib>
#include <string>

#include "script/context/script_context.h"
#include "script/interpreter/script_thread.h"

namespace tsr {
namespace {

constexpr uint32_t kCallStackCapacity = 32768;

// The debugger may answer "not yet" while it shows the script position; without a function in
// the innermost frame there is no position to show, and asking again could not change.
bool CanAskAgain(const ScriptContext& vm) {
  const ScriptThread* thread = vm.currentThread;
  return thread != nullptr && thread->frames[thread->frameCount].function != nullptr;
}

}  // namespace

void ScriptContext::RaiseException(const char* function_name, const char* reason, uint32_t code) {
  lastExceptionCode = code;
  ++exceptionCount;
  if (debugHook == nullptr || exceptionReported != 0 || debugHookMode == 0) return;

  std::string text = "Virtual Machine Exception\n\nReason: ";
  if (reason != nullptr) text += reason;
  text += "\n";
  {
    static char call_stack[kCallStackCapacity];
    if (FormatCallStack(call_stack, kCallStackCapacity) > 0) text += call_stack;
  }
  if (debugHookMode == 3) {
    debugHook->Report(1, text.c_str());
    std::exit(1);
  }
  if (debugHookMode >= 2) {
    uint32_t answer = debugHook->Ask(1, text.c_str(), function_name);
    while (answer == 0 && CanAskAgain(*this))
      answer = debugHook->Ask(1, text.c_str(), function_name);
    if (answer == 1) debugHookMode = 1;
  }
  if (debugHookMode == 1) debugHook->Report(1, text.c_str());
  exceptionReported = 1;
}

void ScriptContext::Error(const char* reason, uint32_t code) {
  RaiseException(nullptr, reason, code);
}

}  // namespace tsr
