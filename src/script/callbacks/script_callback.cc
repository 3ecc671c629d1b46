#include "script/callbacks/script_callback.h"

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "system/memory/small_block_allocator.h"
#include "system/threads/critical_section.h"

namespace tsr {
namespace {

void RaiseOnMainVm(const char* reason) {
  if (ScriptContext* vm = MainScriptVM.Get()) vm->Error(reason, 1);
}

RefPtr<WeakPtrTracker> WeakRefTo(ScriptContext* context) {
  return RefPtr<WeakPtrTracker>(context != nullptr ? context->GetWeakRef() : nullptr);
}

// The class a method value names when no live object gives one; null when the index names no
// class of the context.
Class* ClassAtIndex(const ScriptContext* context, uint16_t class_index) {
  const uint32_t index = class_index - 1u;
  if (index >= context->types.Count()) return nullptr;
  VarType* type = context->types[index];
  return type != nullptr && type->IsClass() ? static_cast<Class*>(type) : nullptr;
}

// Holds the VM lock of MainScriptVM, when there is one, for a scope.
class MainVmLock {
 public:
  MainVmLock() : vm_(MainScriptVM) {
    if (vm_) vm_->lock.Enter();
  }
  ~MainVmLock() {
    if (vm_) vm_->lock.Leave();
  }
  MainVmLock(const MainVmLock&) = delete;
  MainVmLock& operator=(const MainVmLock&) = delete;

 private:
  RefPtr<ScriptContext> vm_;
};

}  // namespace

static_assert(sizeof(ScriptCallback) <= ISmallBlockAllocator::kMaxBlockSize);

void* ScriptCallback::operator new(size_t bytes) {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(bytes));
}

void ScriptCallback::operator delete(void* memory) {
  GlobalAllocator->Free(memory);
}

ScriptContext* GetTrackedContext(const WeakPtrTracker* tracker) {
  if (tracker == nullptr || tracker->target == nullptr) return nullptr;
  return static_cast<ScriptContext*>(tracker->target);
}

void ScriptCallback::Clear() {
  owner.Release();
  functionContext.Release();
  boundObject.Release();
  function = nullptr;
  functionClass = nullptr;
}

void ScriptCallback::Set(const FunctionRef* value) {
  Clear();
  if (value == nullptr) return;
  // A value whose module is missing or already going names nothing that could run.
  owner = WeakRefTo(value->context);
  ScriptContext* owner_context = GetTrackedContext(owner.Get());
  if (owner_context == nullptr) {
    Clear();
    return;
  }
  functionIndex = value->functionIndex;

  const GenericArray<Funct*>* table = &owner_context->functions;
  if (value->classIndex != 0) {
    if (Instance* bound = GetTrackedInstance(value->boundObject)) {
      boundObject = RefPtr<WeakPtrTracker>(value->boundObject);
      functionClass = bound->GetClass();
    } else {
      functionClass = ClassAtIndex(owner_context, value->classIndex);
    }
    if (functionClass == nullptr) {
      Clear();
      return;
    }
    table = &functionClass->functions;
  }
  // Index 0 and indices past the table name no function: reading them would leave the table.
  if (functionIndex == 0 || functionIndex > table->Count()) {
    Clear();
    RaiseOnMainVm("Invalid callback error");
    return;
  }
  function = (*table)[functionIndex - 1u];
  if (function == nullptr) {
    Clear();
    return;
  }
  if (functionClass != nullptr && (function->functFlags & FUNC_STATIC) == 0 &&
      GetBoundObject() == nullptr) {
    // Without a function context the callback never runs.
    RaiseOnMainVm("NullPointerError");
    return;
  }
  functionContext = WeakRefTo(function->context);
}

ScriptResult ScriptCallback::Invoke(ScriptThread* thread) {
  MainVmLock lock;
  ScriptContext* owner_context = GetTrackedContext(owner.Get());
  if (owner_context == nullptr || GetTrackedContext(functionContext.Get()) == nullptr ||
      function == nullptr) {
    return ScriptResult();
  }
  if (functionClass == nullptr || (function->functFlags & FUNC_STATIC) != 0) {
    owner_context->CallFunction(thread, function);
    return ScriptResult(function->result);
  }
  // A method whose object is gone is not called, and its result variable may still hold what an
  // earlier call returned: that answer is not this call's.
  Instance* bound = GetBoundObject();
  if (bound == nullptr) return ScriptResult();
  // The call may drop the script's last reference to the object it runs on. An object nobody
  // counts yet is its native owner's to end, so only a counted one is held.
  RefPtr<ManagedInstance> hold;
  if (static_cast<ManagedInstance*>(bound)->RefCount() > 0) hold = MakeInstanceRef(bound);
  if ((function->functFlags & FUNC_BOUND_FIRST_ARG) != 0 && !function->variables.IsEmpty()) {
    Variable* first = function->variables[0];
    StoreInstance(first, *first, bound);
    owner_context->CallFunction(thread, function);
    StoreInstance(first, *first, nullptr);
  } else {
    owner_context->CallFunctionOn(thread, function, bound);
  }
  return ScriptResult(function->result);
}

}  // namespace tsr
