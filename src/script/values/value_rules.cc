/*
 * Keeps the counts right when an object is put into a cell, replaced or cleared. Stores take the
 * variable's flags to choose a counted object, a counted tracker or a bare pointer, and clearing
 * must choose the same way, or a count is lost or dropped twice. The assign functions put the new
 * value in the cell before they release the old one.
 */
#include "script/values/value_rules.h"

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "script/values/value_cells.h"

namespace tsr {
namespace {

// Walks up the base chain; a null type matches nothing.
bool IsSameOrDerived(const VarType* type, const VarType* base) {
  for (; type != nullptr; type = type->baseType) {
    if (type == base) return true;
  }
  return false;
}

}  // namespace

void AssignStrongRef(void* cell, Instance* instance) {
  Instance* old = static_cast<Instance*>(CellPointer(cell));
  if (old == instance) return;
  ManagedInstance* fresh = AsManagedInstance(instance);
  AddReference(fresh);
  CellPointer(cell) = static_cast<Instance*>(fresh);
  // Released last: the old object's deletion may reach this cell's owner again.
  if (old != nullptr) ReleaseReference(static_cast<ManagedInstance*>(old));
}

void AssignWeakRef(void* cell, Instance* instance) {
  ManagedInstance* managed = AsManagedInstance(instance);
  AssignTracker(cell, managed != nullptr ? managed->GetWeakRef() : nullptr);
}

void AssignTracker(void* cell, WeakPtrTracker* tracker) {
  auto* old = static_cast<WeakPtrTracker*>(CellPointer(cell));
  if (old == tracker) return;
  AddReference(tracker);
  CellPointer(cell) = tracker;
  ReleaseReference(old);
}

void StoreInstance(void* cell, const Variable& variable, Instance* instance) {
  if (!variable.IsTrackedRef()) {
    CellPointer(cell) = instance;
  } else if ((variable.flags & VAR_STRONG) != 0) {
    AssignStrongRef(cell, instance);
  } else {
    AssignWeakRef(cell, instance);
  }
}

Instance* GetTrackedInstance(const WeakPtrTracker* tracker) {
  // A weak cell's count keeps the tracker, not the object, so a filled cell can still lead to no
  // instance.
  if (tracker == nullptr || tracker->target == nullptr) return nullptr;
  return ManagedInstance::FromWeakBase(tracker->target);
}

void ClearMemberValues(ScriptContext* /*context*/, Class* type, Instance* instance) {
  const uint32_t count = type->variables.Count();
  for (uint32_t i = 0; i < count; ++i) {
    const Variable* member = type->variables[i];
    if (!member->HasInstanceStorage()) continue;
    // Slots are four bytes wide: slot 3 starts at byte 12.
    void* cell = instance->GetStorageAt(uint32_t{member->memberSlot} * 4u);
    // For tracked objects this drops the count and nulls the slot, so the ClearValue below finds
    // nothing to release a second time. Strings pass through untouched and are freed by
    // ClearValue, which also drops weak trackers.
    if ((member->flags & VAR_STRONG) != 0) member->ReleaseReferences(cell);
    member->ClearValue(cell);
  }
}

RefPtr<ManagedInstance> MakeInstanceRef(Instance* instance) {
  return RefPtr<ManagedInstance>(AsManagedInstance(instance));
}

void ReleaseStrongRefs(ManagedInstance** items, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (ManagedInstance* item = items[i]) {
      // Nulled before the release, so code run by the object's deletion can't find the dying
      // object here.
      items[i] = nullptr;
      ReleaseReference(item);
    }
  }
}

void ClearObjectResult(Variable* result) {
  if (result == nullptr || TypeWordKind(result->typeWord) != KIND_CLASS) return;
  const VarType* type = result->GetType();
  if (type == nullptr || (type->typeFlags & TYPE_MANAGED) == 0) return;
  if ((result->flags & (VAR_ARRAY_ARG | VAR_UNTRACKED)) != 0) return;
  // StoreInstance puts an uncounted pointer into a builtin variable, so it is nulled without a
  // release.
  if (result->IsBuiltinVariable()) {
    result->value.pointer = nullptr;
  } else if ((result->flags & VAR_STRONG) != 0) {
    AssignStrongRef(&result->value, nullptr);
  } else {
    AssignWeakRef(&result->value, nullptr);
  }
}

void Funct::ClearResult() {
  if (result == nullptr) return;
  const VarType* pointer_type = MainScriptVM ? MainScriptVM->pointerType : nullptr;
  // Results of the pointer type or a type derived from it are nulled without dropping a count.
  if (pointer_type != nullptr && IsSameOrDerived(result->GetType(), pointer_type)) {
    result->value.pointer = nullptr;
  } else if (TypeWordKind(result->typeWord) != KIND_CLASS) {
    // Unlike ClearValue, this keeps an owned string block, emptied, for the next text.
    result->ResetValue(&result->value);
  } else {
    result->ClearValue(&result->value);
    // ClearValue leaves untracked references as they are, so the pointer is nulled here too.
    result->value.pointer = nullptr;
  }
}

}  // namespace tsr
