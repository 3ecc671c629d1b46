/*
 * Gives the range templates plain function names, one per owning element form and operation, so
 * the ownership rules stay in the traits.
 */
#include "script/containers/element_rules.h"

namespace tsr {

// Destination slots must hold nothing: a text already there would be overwritten without being
// freed.
void MoveScriptStrings(ScriptString* source, ScriptString* destination, uint32_t count) {
  MoveElements<StringElements>(source, destination, count);
}

void MoveAssignScriptStrings(ScriptString* source, ScriptString* destination, uint32_t count) {
  MoveAssignElements<StringElements>(source, destination, count);
}

void ReleaseScriptStrings(ScriptString* range, uint32_t count) {
  ReleaseElements<StringElements>(range, count);
}

// Where both slots hold the same instance, neither changes, so the source slot is not emptied.
void MoveAssignStrongRefs(ManagedInstance** source, ManagedInstance** destination, uint32_t count) {
  MoveAssignElements<StrongElements>(source, destination, count);
}

void MoveRefPointers(WeakPtrTracker** source, WeakPtrTracker** destination, uint32_t count) {
  MoveElements<WeakElements>(source, destination, count);
}

void MoveAssignRefPointers(WeakPtrTracker** source, WeakPtrTracker** destination, uint32_t count) {
  MoveAssignElements<WeakElements>(source, destination, count);
}

void ReleaseRefPointers(WeakPtrTracker** range, uint32_t count) {
  ReleaseElements<WeakElements>(range, count);
}

}  // namespace tsr
