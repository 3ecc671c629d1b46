#pragma once
// How cells hold objects. A strong cell holds the ManagedInstance and one count on it; a weak
// cell holds the object's WeakPtrTracker and one count on the tracker; a plain cell holds the
// instance pointer uncounted. These free functions are the rules every assignment, clear and
// release applies (the Variable and ScriptContext methods that take a declaration build on them).

#include <cstdint>

#include "script/types/script_types.h"
#include "system/core/ref_count.h"

namespace tsr {

// Each stores the new object (counted) and releases the old one; nothing when unchanged.
void AssignStrongRef(void* cell, Instance* instance);
void AssignWeakRef(void* cell, Instance* instance);
// A counted copy of a weak cell's tracker into another cell; nothing when it already holds it.
void AssignTracker(void* cell, WeakPtrTracker* tracker);
// Stores the instance by the variable's rule: strong or weak when it is a tracked reference,
// else the plain pointer.
void StoreInstance(void* cell, const Variable& variable, Instance* instance);
// The instance a weak cell's tracker leads to; null when the tracker or its target is gone.
Instance* GetTrackedInstance(const WeakPtrTracker* tracker);

// Releases what the members of the class hold in the instance's storage.
void ClearMemberValues(ScriptContext* context, Class* type, Instance* instance);
// A counted holder of the instance (empty for null).
RefPtr<ManagedInstance> MakeInstanceRef(Instance* instance);
// Drops one count on each non-null element and nulls it.
void ReleaseStrongRefs(ManagedInstance** items, uint32_t count);
// Releases the object reference a result variable holds.
void ClearObjectResult(Variable* result);

// A new instance of the class, its constructors run when asked.
Instance* CreateInstance(ScriptContext* context, Class* type, bool run_constructors,
                         void* native_arg);

}  // namespace tsr
