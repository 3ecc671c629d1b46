// How instances come and go: allocation (fresh or from the class's cache), the native part,
// constructors and destructors under the VM lock, the release of members, and the counts every
// instance keeps on its module and on the VM.

#include <cstdio>
#include <cstring>
#include <new>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"
#include "system/containers/generic_array.h"
#include "system/threads/critical_section.h"

namespace tsr {
namespace {

// A freed instance in its class's cache: the native part is dead, and the word where the class
// pointer was links to the next cached instance.
struct CachedInstance {
  void* vtable_slot;
  void* link;
};
static_assert(sizeof(Instance) == sizeof(CachedInstance), "the link lies in the class slot");

// Native part zeroed but for its first two words (table and class), which the caller sets.
void ZeroNativePart(void* memory, uint32_t native_size) {
  if (native_size > sizeof(CachedInstance)) {
    std::memset(static_cast<char*>(memory) + sizeof(CachedInstance), 0,
                native_size - sizeof(CachedInstance));
  }
}

// Points every static-array member at its elements, then fills (fresh) or empties (reused) the
// members.
void PrepareMembers(Class* type, void* memory, bool reused) {
  char* storage = static_cast<char*>(memory) + type->nativeSize;
  for (Variable* member : type->variables) {
    if (!member->HasInstanceStorage()) continue;
    void* cell = storage + uint32_t{member->memberSlot} * 4u;
    if (member->IsStaticArray()) CellPointer(cell) = static_cast<char*>(cell) + 8;
    if (reused) {
      member->ResetValue(cell);
    } else {
      member->InitStorage(cell);
    }
  }
}

// The classes of a chain that carry a constructor, in the order found (derived first). Chains
// of any depth fit: the first few stay on the stack, the rest spill to the heap.
class ClassCollection {
 public:
  void Push(Class* type) {
    if (count_ < kInline) {
      inline_[count_] = type;
    } else {
      spill_.Push(type);
    }
    ++count_;
  }
  uint32_t Count() const { return count_; }
  Class* operator[](uint32_t index) const {
    return index < kInline ? inline_[index] : spill_[index - kInline];
  }

 private:
  static constexpr uint32_t kInline = 16;
  Class* inline_[kInline];
  GenericArray<Class*> spill_;
  uint32_t count_ = 0;
};

// Entry `index` (1-based; 0 = none) of a function table, or null when it does not exist.
Funct* FunctionAt(const Class* type, uint32_t one_based_index) {
  if (one_based_index == 0 || one_based_index > type->functions.Count()) return nullptr;
  return type->functions[one_based_index - 1];
}

Funct* ConstructorOf(const Class* given, const Class* chain_class) {
  Funct* funct = FunctionAt(given, chain_class->constructorIndex);
  return funct != nullptr && funct->code != nullptr ? funct : nullptr;
}

Funct* DestructorOf(const Class* chain_class) {
  return FunctionAt(chain_class, chain_class->destructorIndex);
}

bool HasDestructors(const Class* type) {
  for (const Class* c = type; c != nullptr; c = c->GetBaseClass()) {
    if (DestructorOf(c) != nullptr) return true;
  }
  return false;
}

// While an instance's constructors or destructors run, a managed instance is held by one count
// so that references it takes and drops on itself cannot delete it. The hold ends without the
// last-reference action: the caller decides what becomes of the instance.
class ScriptCallHold {
 public:
  ScriptCallHold(ScriptContext* root, Class* type, Instance* instance)
      : guard_(root->lock),
        managed_(type->IsManaged() ? static_cast<ManagedInstance*>(instance) : nullptr) {
    CurrentScriptVM = root;
    AddReference(managed_);
  }
  ~ScriptCallHold() { DropReference(managed_); }
  ScriptCallHold(const ScriptCallHold&) = delete;
  ScriptCallHold& operator=(const ScriptCallHold&) = delete;

 private:
  CriticalSectionGuard guard_;
  ManagedInstance* managed_;
};

}  // namespace

void* ScriptContext::AllocateInstance(Class* type, uint64_t extra) {
  void* memory;
  if (type->freeInstances != nullptr) {
    auto* cached = static_cast<CachedInstance*>(type->freeInstances);
    type->freeInstances = cached->link;
    --type->freeInstanceCount;
    memory = cached;
    ZeroNativePart(memory, type->nativeSize);
    PrepareMembers(type, memory, /*reused=*/true);
  } else {
    memory = root->AllocInstanceMemory(uint64_t{type->nativeSize} + uint32_t(type->scriptSize),
                                       extra, 0);
    std::memset(memory, 0, sizeof(CachedInstance));
    ZeroNativePart(memory, type->nativeSize);
    PrepareMembers(type, memory, /*reused=*/false);
  }
  static_cast<CachedInstance*>(memory)->link = type;
  ++root->liveInstances;
  AddReference(type->context);
  return memory;
}

void ScriptContext::FreeInstance(Instance* instance, bool keep_in_cache) {
  Class* type = instance->GetClass();
  if (type == nullptr) return;
  ClearMemberValues(this, type, instance);
  ScriptContext* module = type->context;
  ScriptContext* vm = module->root;
  instance->~Instance();
  if (keep_in_cache && type->freeInstanceCount < type->freeInstanceLimit) {
    auto* cached = reinterpret_cast<CachedInstance*>(instance);
    cached->link = type->freeInstances;
    type->freeInstances = cached;
    ++type->freeInstanceCount;
  } else {
    vm->FreeInstanceMemory(instance, type);
  }
  --vm->liveInstances;
  ReleaseReference(module);
}

void ScriptContext::ReleaseInstanceModuleRef(Instance* instance) {
  Class* type = instance->GetClass();
  if (type == nullptr) return;
  --type->context->root->liveInstances;
  ReleaseReference(type->context);
}

void ScriptContext::CallConstructors(Class* type, Instance* instance, Variable** args) {
  ClassCollection found;
  for (Class* c = type; c != nullptr; c = c->GetBaseClass()) {
    if (ConstructorOf(type, c) != nullptr) found.Push(c);
  }
  if (found.Count() == 0) return;
  ScriptCallHold hold(root, type, instance);
  for (uint32_t i = found.Count(); i-- > 0;) {
    // The arguments are the nearest constructor's (found first); a base constructor reading them
    // would take another function's parameters, and more of them than there are.
    root->RunFunction(root->currentThread, ConstructorOf(type, found[i]), instance,
                      i == 0 ? args : nullptr);
  }
}

void ScriptContext::CallDestructors(Class* type, Instance* instance) {
  if (!HasDestructors(type)) return;
  // Derived first is the chain's own order: no collection needed.
  ScriptCallHold hold(root, type, instance);
  for (Class* c = type; c != nullptr; c = c->GetBaseClass()) {
    if (Funct* destructor = DestructorOf(c)) {
      root->RunFunction(root->currentThread, destructor, instance, nullptr);
    }
  }
}

Instance* Class::AllocateInstance(void* native_arg, uint64_t extra) {
  void* memory = context->root->AllocateInstance(this, extra);
  return ConstructNative({memory, this, native_arg, extra});
}

Instance* Class::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) Instance(record.type);
}

Instance* ManagedClass::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) ManagedScriptInstance(record.type);
}

void Class::DeleteInstance(Instance* instance) {
  ScriptContext* vm = context->root;
  vm->CallDestructors(this, instance);
  vm->FreeInstance(instance, /*keep_in_cache=*/true);
}

namespace {

// A managed instance that is still referenced is not deleted: the references would dangle.
bool RefuseReferencedDelete(const ManagedClass* type, const ManagedInstance* instance) {
  const int32_t references = instance->RefCount();
  if (references <= 0) return false;
  char text[256];
  std::snprintf(text, sizeof(text), "Can't delete instance (of class: '%s') with %d references",
                type->name, references);
  type->context->root->Error(text, 1);
  return true;
}

}  // namespace

void ManagedClass::DeleteInstance(Instance* instance) {
  auto* managed = static_cast<ManagedInstance*>(instance);
  ScriptContext* vm = context->root;
  if (RefuseReferencedDelete(this, managed)) return;
  vm->CallDestructors(this, instance);
  // A destructor may have stored a counted reference to the object (through `this`, or a weak
  // reference, which still reads it): the object then lives on under that reference.
  if (RefuseReferencedDelete(this, managed)) return;
  if (WeakPtrTracker* tracker = managed->GetTracker()) tracker->target = nullptr;
  vm->FreeInstance(instance, /*keep_in_cache=*/true);
}

void Class::AttachInstance(Instance* instance) {
  // The new module reference is taken before the old one goes: re-attaching to a class of the
  // same module must not let that module's count touch zero.
  Class* previous = instance->GetClass();
  instance->SetClass(this);
  ++context->root->liveInstances;
  AddReference(context);
  if (previous != nullptr) {
    --previous->context->root->liveInstances;
    ReleaseReference(previous->context);
  }
}

void Class::DetachInstance(Instance* instance) {
  Class* type = instance->GetClass();
  if (type == nullptr) return;
  instance->SetClass(nullptr);
  --type->context->root->liveInstances;
  ReleaseReference(type->context);
}

Instance* Class::NewInstance(bool run_constructors) {
  Instance* instance = CreateInstance(context, this, false, nullptr);
  if (run_constructors) context->root->CallConstructors(this, instance, nullptr);
  return instance;
}

Instance* CreateInstance(ScriptContext* context, Class* type, bool run_constructors,
                         void* native_arg) {
  Instance* instance = type->AllocateInstance(native_arg, 0);
  if (run_constructors) {
    ScriptContext* vm = context != nullptr ? context->root : type->context->root;
    vm->CallConstructors(type, instance, nullptr);
  }
  return instance;
}

}  // namespace tsr
