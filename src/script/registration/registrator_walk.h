#pragma once
// How a context builder runs the registrators: Declare on every one before the context's scripts
// are compiled, Link on every one after.

#include "script/registration/script_registrator.h"

namespace tsr {

// Declares the native classes and enumerations of `list` in `context`, in list order.
void DeclareScriptRegistrators(ScriptContext* context, ScriptRegistrator* list);
void DeclareScriptRegistrators(ScriptContext* context);  // the process list

// Links every registrator of `list` to the compiled `context`, reporting through `parser`.
// Every registrator is linked even after one fails, so that one compilation shows all missing
// classes; false when any failed.
bool LinkScriptRegistrators(ScriptContext* context, CParser* parser, ScriptRegistrator* list);
bool LinkScriptRegistrators(ScriptContext* context, CParser* parser);  // the process list

}  // namespace tsr
