/*
 * Hands the script layer a plain function pointer and keeps no state here.
 */
#include "entity_runtime/entity_runtime_hooks.h"

#include "entity_runtime/entities/entity.h"
#include "script/interpreter/script_break_state.h"

namespace tsr {

void InstallEntityRuntimeHooks() {
  SetAfterBreakHook(&DispatchAfterGameBreakEvent);
}

}  // namespace tsr
