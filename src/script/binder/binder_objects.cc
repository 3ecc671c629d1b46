/*
 * Turns one nested script object into a new container, and one nested container into a new script
 * instance, for the binder's value and array rules. Each conversion hands its fresh target back to
 * BaseSourceScriptBinder's walks to be filled, so nesting is handled by recursion. Two per-thread
 * lists of open objects stop cycles and excessive depth; the conversions only test them, while the
 * scope classes push and pop the entries. A managed instance made here comes back with one count,
 * which the caller must move into a slot or drop with ReleaseTemporary.
 */
#include "script/binder/internal/binder_objects.h"

#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "script/binder/base_source_script_binder.h"
#include "script/binder/script_bound_class.h"
#include "script/context/script_context.h"
#include "script/types/script_class.h"
#include "system/core/engine.h"
#include "system/log/log.h"

namespace tsr::binder_internal {

namespace {

// The script objects whose members ReadFromInstance is copying on this thread, outermost first.
// A nested object met again would recurse without end; the walks hold the VM lock, so the list
// is per thread only as a guard against callers outside the walks.
thread_local std::vector<const Instance*> objects_in_progress;
// The containers WriteToInstance is copying from on this thread, outermost first.
thread_local std::vector<const BaseContainer*> containers_in_progress;

// Compares addresses, so two distinct objects with equal contents do not count as a cycle.
template <typename T>
bool IsIn(const std::vector<const T*>& open, const T* object) {
  for (const T* walk : open) {
    if (walk == object) return true;
  }
  return false;
}

// The script class a configuration object's instance is made of: the class its descriptor
// records, else the one it answers, else (array elements only) the script class of its name.
Class* ScriptClassFor(BaseContainer* source, const Variable* variable, bool array_element) {
  BaseClass* config_class = source->GetClass();
  if (config_class == nullptr) return nullptr;
  // A bound class that records no script class falls through to the later tests.
  if (ScriptBoundConfigClass* bound = CastToScriptBoundConfigClass(config_class)) {
    if (bound->scriptClass != nullptr) return bound->scriptClass;
  }
  // The interface class's answer is final: a null one does not lead on to the lookup by name.
  if (auto* interface_class = CastToConfigInterfaceClass(config_class)) {
    return interface_class->GetScriptClass();
  }
  if (array_element && variable->context != nullptr) {
    return variable->context->FindClassByName(config_class->GetName(), 0);
  }
  return nullptr;
}

}  // namespace

// Remembers whether an entry was added, so that a null instance leaves the list untouched at both
// ends. Scopes must end in reverse order, because the destructor removes the last entry whichever
// object it is.
InProgressScope::InProgressScope(const Instance* instance) : pushed_(instance != nullptr) {
  if (pushed_) objects_in_progress.push_back(instance);
}

InProgressScope::~InProgressScope() {
  if (pushed_) objects_in_progress.pop_back();
}

WritingScope::WritingScope(const BaseContainer* container) {
  containers_in_progress.push_back(container);
}

WritingScope::~WritingScope() {
  containers_in_progress.pop_back();
}

// An instance of a managed class needs a cell that counts it, so callers ask this before making
// one. A variable without a type, or of an unmanaged class, passes.
bool CellCanOwn(const Variable* variable) {
  const VarType* type = variable->GetType();
  const bool managed = type != nullptr && (type->typeFlags & TYPE_MANAGED) != 0;
  return !managed || Variable::IsManagedRef(variable);
}

RefPtr<SharedItem> ContainerFromObject(Instance* object) {
  Class* type = object->GetClass();
  // If A holds B and B points back to A, the list is A, B when A turns up again, and B's member
  // becomes null. With 63 entries open an object is still taken, with 64 it is refused.
  if (IsIn(objects_in_progress, static_cast<const Instance*>(object)) ||
      objects_in_progress.size() >= BaseSourceScriptBinder::kMaxNestingDepth) {
    LogPrintf(ERROR, SCRIPT,
              "BaseSourceScriptBinder::ReadFromScriptVariable: object of class '%s' refers back "
              "to an object being read or nests too deep; stored as null",
              type->name);
    return nullptr;
  }
  Engine* engine = Engine::Get();
  // Looked up by the object's actual class, not by the variable's declared type.
  BaseClass* config_class = engine != nullptr ? engine->FindClass(nullptr, type->name) : nullptr;
  if (config_class == nullptr) {
    LogPrintf(
        ERROR, SCRIPT,
        "BaseSourceScriptBinder::ReadFromScriptVariable: class '%s' is not valid config class",
        type->name);
    return nullptr;
  }
  RefPtr<BaseContainer> nested = config_class->CreateContainer(config_class->NewObjectName());
  if (nested == nullptr) return nullptr;
  BaseSourceScriptBinder::ReadFromInstance(object, type, nested.Get());
  return RefPtr<SharedItem>(nested);
}

Instance* InstanceFromContainer(BaseContainer* source, Class* required, const Variable* variable,
                                bool array_element) {
  if (IsIn(containers_in_progress, static_cast<const BaseContainer*>(source)) ||
      containers_in_progress.size() >= BaseSourceScriptBinder::kMaxNestingDepth) {
    LogPrintf(ERROR, SCRIPT,
              "BaseSourceScriptBinder::WriteToScriptVariable: object in variable '%s' refers back "
              "to an object being written or nests too deep; left out",
              variable->name);
    return nullptr;
  }
  // The constructors run below may drop the last other reference to the source.
  const RefPtr<BaseContainer> hold_source(source);
  Class* type = ScriptClassFor(source, variable, array_element);
  if (type == nullptr) return nullptr;
  if (type != required && !type->InheritsFrom(required)) {
    if (array_element) {
      LogPrintf(ERROR, SCRIPT,
                "BaseSourceScriptBinder::WriteToScriptVariable: class '%s' is not compatible with "
                "array of '%s' in variable '%s'",
                type->name, required->name, variable->name);
    } else {
      LogPrintf(ERROR, SCRIPT,
                "BaseSourceScriptBinder::WriteToScriptVariable: class '%s' is not compatible with "
                "'%s' in variable '%s'",
                type->name, required->name, variable->name);
    }
    return nullptr;
  }
  Instance* instance = type->NewInstance(false);
  if (instance == nullptr) return nullptr;
  auto* counted = type->IsManaged() ? static_cast<ManagedInstance*>(instance) : nullptr;
  // Counted before any script code runs: a constructor that takes and drops a reference to its own
  // object would otherwise bring the count to zero and free it.
  if (counted != nullptr) AddReference(counted);
  BaseSourceScriptBinder::WriteToInstance(instance, type, source);
  // Runs after the fill, so constructors see the configured values and may overwrite them.
  CurrentScriptVM->CallConstructors(type, instance, nullptr);
  if (auto* interface_class = CastToConfigInterfaceClass(source->GetClass())) {
    interface_class->OnInstanceLoaded(instance, source);
  }
  return instance;
}

// Call after storing: the instance lives on only if the cell took its own count. Unmanaged
// instances have no count and are left alone.
void ReleaseTemporary(Instance* instance) {
  if (instance != nullptr && instance->GetClass()->IsManaged()) {
    ReleaseReference(static_cast<ManagedInstance*>(instance));
  }
}

}  // namespace tsr::binder_internal
