/*
 * Formats the error in a 256-byte stack buffer, so an overlong message is cut short, and drops it
 * when no VM exists at all.
 */
#include "script/natives/finite_float.h"

#include <cstdio>

#include "script/context/script_context.h"

namespace tsr {

void RaiseNotFinite(const char* native, const char* what) {
  char text[256];
  if (std::snprintf(text, sizeof(text), "%s: %s is not a finite number", native, what) < 0) {
    text[0] = '\0';
  }
  ScriptContext* vm = CurrentScriptVM != nullptr ? CurrentScriptVM : MainScriptVM.Get();
  if (vm != nullptr) vm->Error(text, 1);
}

}  // namespace tsr
