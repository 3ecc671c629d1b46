/*
 * Builds table rows that pair a script name with a type-erased entry and its calling form, then
 * registers the rows of such a table on a class, the form choosing the context call.
 */
#include "script/registration/class_natives.h"

#include "script/context/script_context.h"

namespace tsr {

// The cast drops the signature, so the form alone records how the entry must be called.
ClassNative StaticNative(const char* name, ScriptNative entry) {
  return {name, reinterpret_cast<void*>(entry), NativeForm::kStatic};
}

ClassNative MethodNative(const char* name, ScriptMethodNative entry) {
  return {name, reinterpret_cast<void*>(entry), NativeForm::kMethod};
}

ClassNative StaticNative(const char* name, void* entry) {
  return {name, entry, NativeForm::kStatic};
}

ClassNative MethodNative(const char* name, void* entry) {
  return {name, entry, NativeForm::kMethod};
}

void BindClassNatives(ScriptContext* context, Class* type, std::span<const ClassNative> natives) {
  for (const ClassNative& native : natives) {
    if (native.form == NativeForm::kMethod) {
      // Adds a function the class lacks without being asked; the static call below needs its final
      // true for that.
      context->RegisterManagedMethod(type, native.name, native.entry, 0);
    } else {
      context->RegisterNativeMethod(type, native.name, native.entry, 0, true);
    }
  }
}

}  // namespace tsr
