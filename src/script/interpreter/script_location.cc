/*
 * Finds the innermost script frame with a known source line and formats it as text, trying the
 * callers in turn when a frame has none.
 */
#include "script/interpreter/script_location.h"

#include "script/context/script_context.h"
#include "script/interpreter/debug_info.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"

namespace tsr {

bool GetScriptLocationText(DynStringBase& text) {
  // Set before the first check, so each failing return leaves this fallback in place.
  text = "script";
  const ScriptContext* vm = CurrentScriptVM;
  const ScriptThread* thread = vm != nullptr ? vm->currentThread : nullptr;
  if (thread == nullptr || thread->frameCount == 0) return false;
  // Natives called through a frame have no line of their own: the script that called them does.
  for (uint32_t k = thread->frameCount; k > 0; --k) {
    const ScriptFrame& frame = thread->frames[k];
    const Funct* funct = frame.function;
    if (funct == nullptr || (funct->functFlags & FUNC_SCRIPT) == 0) continue;
    if (funct->context == nullptr || funct->context->debugInfo == nullptr) continue;
    const char* file_name = nullptr;
    int32_t line = 0;
    // A miss moves on to the caller's frame, so the position reported can be that of an outer
    // call.
    if (funct->context->debugInfo->GetSourceLine(frame.GetCodeOffset(), &file_name, &line)) {
      text.Format(0, "%s,%d", file_name, line);
      return true;
    }
  }
  return false;
}

}  // namespace tsr
