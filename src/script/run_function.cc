// Entry into a function from native code. Natives of the ScriptArgs form run here with the
// function's parameter variables as their cells; compiled script code needs the interpreter's
// frames, which this entry hands it once they exist.
#include "script/funct.h"
#include "script/instance.h"
#include "script/script_args.h"
#include "script/script_context.h"

namespace tsr {

void ScriptContext::RunFunction(ScriptThread* /*thread*/, Funct* funct, Instance* instance,
                                Variable** args) {
  CurrentScriptVM = funct->context != nullptr ? funct->context->root : root;
  ScriptContext& vm = *CurrentScriptVM;
  void* const saved_instance = vm.thisVariable->value.pointer;
  uint64_t* const saved_locals = vm.currentLocals;
  vm.thisVariable->value.pointer = instance;

  if ((funct->functFlags & FUNC_NATIVE) != 0 && funct->code != nullptr) {
    Variable** params = args != nullptr ? args : funct->variables.Data();
    ScriptArgs script_args{reinterpret_cast<void**>(params), params};
    if ((funct->functFlags & FUNC_STATIC) != 0 || instance == nullptr) {
      reinterpret_cast<ScriptNative>(funct->code)(&script_args, funct);
    } else {
      reinterpret_cast<ScriptMethodNative>(funct->code)(instance, &script_args, funct);
    }
  }

  vm.thisVariable->value.pointer = saved_instance;
  vm.currentLocals = saved_locals;
}

}  // namespace tsr
