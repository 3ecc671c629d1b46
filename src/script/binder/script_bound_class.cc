/*
 * Narrows a BaseClass descriptor through ItemCast to either script-binding type, so callers can
 * tell which one they hold.
 */
#include "script/binder/script_bound_class.h"

namespace tsr {

ScriptBoundConfigClass* CastToScriptBoundConfigClass(BaseClass* descriptor) {
  return ItemCast<ScriptBoundConfigClass>(descriptor);
}

ScriptAndConfig::ConfigInterfaceClass* CastToConfigInterfaceClass(BaseClass* descriptor) {
  return ItemCast<ScriptAndConfig::ConfigInterfaceClass>(descriptor);
}

}  // namespace tsr
