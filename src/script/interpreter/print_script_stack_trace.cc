/*
 * Maps the current script thread's frames to source positions and logs them. The collector walks
 * from the innermost frame outwards and fills the caller's array; the printer passes it a local
 * array and logs one row per entry. Entries keep pointers to the names, not copies.
 */
#include "script/interpreter/print_script_stack_trace.h"

#include "script/context/script_context.h"
#include "script/interpreter/debug_info.h"
#include "script/types/funct.h"
#include "system/log/log.h"

namespace tsr {

uint32_t CollectScriptStackLines(ScriptStackLine (&lines)[kMaxScriptFrames]) {
  const ScriptContext* vm = CurrentScriptVM;
  const ScriptThread* thread = vm != nullptr ? vm->currentThread : nullptr;
  if (thread == nullptr) return 0;
  uint32_t top = thread->frameCount;
  // Frames are numbered from 1, so clamping to the last index gives at most kMaxScriptFrames - 1
  // entries and `count` cannot run past the array.
  if (top >= kMaxScriptFrames) top = kMaxScriptFrames - 1;
  uint32_t count = 0;
  for (uint32_t k = top; k > 0; --k) {
    const ScriptFrame& frame = thread->frames[k];
    const Funct* funct = frame.function;
    // A native's frame points at its entry, not into the module's code: the line tables would
    // name a place the script never was.
    if (funct == nullptr || (funct->functFlags & FUNC_SCRIPT) == 0) continue;
    if (frame.instructionPointer == nullptr || funct->context == nullptr) continue;
    const DebugInfo* info = funct->context->debugInfo;
    const char* file = nullptr;
    int32_t line = 0;
    // Skipped frames do not advance `count`, so entries stay contiguous: three frames with the
    // middle one unmapped give two.
    if (info == nullptr || !info->GetSourceLine(frame.GetCodeOffset(), &file, &line)) continue;
    lines[count++] = {funct->name != nullptr ? funct->name : "", file != nullptr ? file : "", line};
  }
  return count;
}

void PrintScriptStackTrace(uint32_t level) {
  ScriptStackLine lines[kMaxScriptFrames];
  const uint32_t count = CollectScriptStackLines(lines);
  LogPrintf(level, SCRIPT, "   -- Stack trace --");
  for (uint32_t i = 0; i < count; ++i) {
    LogPrintf(level, SCRIPT, "   %s() %s : %d", lines[i].function, lines[i].file, lines[i].line);
  }
  LogPrintf(level, SCRIPT, "   -----------------");
}

}  // namespace tsr
