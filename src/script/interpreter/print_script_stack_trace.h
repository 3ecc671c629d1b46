#pragma once
// The script call stack as source positions: for the engine log, and for natives that hand the
// same lines to scripts.

#include <cstdint>

#include "script/interpreter/script_thread.h"

namespace tsr {

// One frame of the running script that its module's line tables place in the source.
struct ScriptStackLine {
  const char* function;
  const char* file;
  int32_t line;
};

// The frames of CurrentScriptVM's current thread that map to a source line, innermost first;
// returns how many were written. Frames of natives have no code in a module and give none.
uint32_t CollectScriptStackLines(ScriptStackLine (&lines)[kMaxScriptFrames]);

// Logs the stack at the level, category SCRIPT: a header line, "   function() file : line" per
// listed frame, a closing line. Without a running script only the two framing lines appear.
void PrintScriptStackTrace(uint32_t level);

}  // namespace tsr
