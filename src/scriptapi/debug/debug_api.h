#pragma once
// The script class "Debug": stack traces, VM errors, debug prints and input state queries. All
// natives are static, of the ScriptArgs form.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace DebugNatives {

// (out string): the script stack as "function() file : line" texts run together, innermost
// first; into the log at NORMAL when the argument has no storage to write into.
void DumpStack(ScriptArgs* args, Funct* funct);
void DumpInstances(ScriptArgs* args, Funct* funct);
// (string function, string reason): a VM exception with code 1 on the main VM.
void Error2(ScriptArgs* args, Funct* funct);
// (string reason): a VM exception with code 1 on the main VM.
void Error(ScriptArgs* args, Funct* funct);
// (string text): logged at DEBUG with the stack, which the engine log drops.
void DPrint(ScriptArgs* args, Funct* funct);
// Natives without effect in this configuration.
void NoEffect(ScriptArgs* args, Funct* funct);
// (int key) -> int: the low 8 bits of the key's state; 0 without input devices.
void KeyState(ScriptArgs* args, Funct* funct);
// (MouseState) -> int: a button's state, or the cursor x, y or wheel value; 0 otherwise.
void GetMouseState(ScriptArgs* args, Funct* funct);
// (int key): forgets the key's state.
void ClearKey(ScriptArgs* args, Funct* funct);

}  // namespace DebugNatives

namespace API {

class DebugAPI final : public APIRegistrator {
 public:
  explicit DebugAPI(ScriptRegistrator** list = nullptr);

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern DebugAPI DebugRegistrator;

}  // namespace API

}  // namespace tsr
