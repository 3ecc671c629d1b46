#include "scriptapi/startup_diag_tools.h"

#include "script/context/script_context.h"

namespace tsr {

void ProfilerStats::Draw(void* arg_1, void* arg_2, void* arg_3) {
  // The tool lives from start-up to exit; the main VM only while the engine runs one.
  if (ScriptContext* vm = MainScriptVM.Get()) vm->DrawStatistics(arg_1, arg_2, arg_3);
}

namespace API {

// Defined in this order: the list keeps the order of construction.
ProfilerStats ProfilerStatsTool;
ResourceRenderStats ResourceRenderStatsTool;

}  // namespace API

}  // namespace tsr
