#include "script/script_stack_trace.h"

namespace tsr {

// Frames live on script threads, and no script thread runs yet: there is nothing to print.
void PrintScriptStackTrace(uint32_t /*level*/) {}

}  // namespace tsr
