#include "script/binder/base_source_script_binder.h"

#include <cstring>
#include <memory>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "script/binder/internal/binder_objects.h"
#include "script/binder/internal/binder_rules.h"
#include "script/callbacks/script_event.h"
#include "script/containers/instance_hold.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"
#include "system/threads/critical_section.h"

namespace tsr {

namespace {

using binder_internal::InProgressScope;

// The cell of member `variable`: the Variable itself for a static member, the instance storage
// otherwise; null when an instance member has no instance to live in.
void* MemberCell(Instance* instance, Variable* variable, uint32_t index) {
  if ((variable->flags & (VAR_STATIC | VAR_NO_STORAGE)) == VAR_STATIC) return variable;
  if (instance == nullptr) return nullptr;
  return instance->GetVariablePtr(index);
}

// The member of `type` (or a base) a declaration name binds to, with its index; null when none.
Variable* BoundMember(Class* type, const char* name, uint32_t* index) {
  Variable* member = type->FindVariable(name);
  if (member == nullptr || member->memberIndex < 0) return nullptr;
  *index = static_cast<uint32_t>(member->memberIndex);
  return type->variables[*index];
}

CriticalSection& VmLock(Class* type) {
  return type->context->root->lock;
}

// The configuration objects of an object array, counted: constructors run while they are used
// may change or free the array they came from.
std::vector<RefPtr<BaseContainer>> HeldObjects(const void* value) {
  std::vector<RefPtr<BaseContainer>> held;
  if (value == nullptr) return held;
  const auto& objects = *static_cast<const GenericArray<RefPtr<SharedItem>>*>(value);
  held.reserve(objects.Count());
  for (const RefPtr<SharedItem>& item : objects) {
    if (auto* source = ItemCast<BaseContainer>(item.Get())) held.emplace_back(source);
  }
  return held;
}

// An "Event" member: made (constructors run) when it holds none and its cell can own one, then
// given one callback per configuration object of an object array.
bool WriteEvent(const void* value, const VariableDecl& decl, const VariableRef& ref) {
  std::vector<RefPtr<BaseContainer>> held;
  if (decl.type == VariableType::kObjectArray) held = HeldObjects(value);
  if (GetObjectArg(ref.cell, ref.variable) == nullptr &&
      binder_internal::CellCanOwn(ref.variable)) {
    auto* type = static_cast<Class*>(ref.variable->GetType());
    auto* made = static_cast<ManagedInstance*>(type->NewInstance(true));
    AddReference(made);
    VariableRefSetObject(ref, made);
    ReleaseReference(made);
  }
  auto* event = static_cast<ScriptEvent*>(GetObjectArg(ref.cell, ref.variable));
  if (event == nullptr || value == nullptr || decl.type != VariableType::kObjectArray) return true;
  std::vector<BaseContainer*> sources;
  sources.reserve(held.size());
  for (const RefPtr<BaseContainer>& source : held) sources.push_back(source.Get());
  event->AddCallbacksFromSource(sources.data(), static_cast<uint32_t>(sources.size()));
  return true;
}

bool IsEventVariable(const Variable* variable) {
  const VarType* type = variable->GetType();
  return type != nullptr && type->IsClass() &&
         static_cast<const Class*>(type)->InheritsFromName("Event");
}

// One declaration bound to one member, with what the member's type decides about the copy.
struct Binding {
  uint32_t decl_index;
  uint32_t member_index;
  uint32_t kind;
  uint32_t element_kind;
  bool is_array;
  bool is_event;
};

Binding BindingOf(const Variable* member, uint32_t decl_index, uint32_t member_index) {
  Binding pair{decl_index, member_index, member->GetTypeKind(), 0, false, false};
  if (pair.kind == KIND_CLASS) {
    pair.is_array = member->GetArrayElementKind(&pair.element_kind);
    pair.is_event = !pair.is_array && IsEventVariable(member);
  }
  return pair;
}

// The pairs of a script class and a configuration class, in the order each walk visits them.
// Reading walks the declarations; writing walks the shorter side (the pairs are the same).
struct Pairing {
  const Class* type;
  const BaseClass* config;
  uint32_t member_count;
  uint32_t decl_count;
  std::vector<Binding> read;
  std::vector<Binding> write;
};

Pairing MakePairing(Class* type, const BaseClass* config) {
  Pairing pairing{type, config, type->variables.Count(), config->GetVariableCount(), {}, {}};
  for (uint32_t j = 0; j < pairing.decl_count; ++j) {
    uint32_t index = 0;
    if (Variable* member = BoundMember(type, config->GetVariable(j).name, &index)) {
      pairing.read.push_back(BindingOf(member, j, index));
    }
  }
  if (pairing.decl_count >= pairing.member_count) {
    for (uint32_t i = 0; i < pairing.member_count; ++i) {
      Variable* member = type->variables[i];
      const uint32_t j = config->FindVariable(member->name);
      if (j != BaseClass::kNotFound) pairing.write.push_back(BindingOf(member, j, i));
    }
  } else {
    pairing.write = pairing.read;
  }
  return pairing;
}

// A cached pairing is trusted only while both sides still have the counts and names it was made
// from: classes are fixed once built, but a freed class's address may come back for another.
bool StillMatches(const Pairing& pairing, Class* type, const BaseClass* config) {
  if (pairing.member_count != type->variables.Count() ||
      pairing.decl_count != config->GetVariableCount()) {
    return false;
  }
  for (const Binding& pair : pairing.write) {
    const char* member_name = type->variables[pair.member_index]->name;
    const char* decl_name = config->GetVariable(pair.decl_index).name;
    if (member_name != decl_name && std::strcmp(member_name, decl_name) != 0) return false;
  }
  return true;
}

// Name lookups on both sides cost more than the copies; the walks run under the VM lock, but
// different VMs may walk at once, so each thread keeps its own small cache. Entries are shared:
// a nested walk may replace or drop them while an outer walk still goes through its own.
constexpr size_t kPairingCacheSize = 32;
thread_local std::vector<std::shared_ptr<const Pairing>> pairing_cache;

std::shared_ptr<const Pairing> FindPairing(Class* type, const BaseClass* config) {
  for (std::shared_ptr<const Pairing>& pairing : pairing_cache) {
    if (pairing->type != type || pairing->config != config) continue;
    if (!StillMatches(*pairing, type, config)) {
      pairing = std::make_shared<const Pairing>(MakePairing(type, config));
    }
    return pairing;
  }
  if (pairing_cache.size() >= kPairingCacheSize) pairing_cache.clear();
  pairing_cache.push_back(std::make_shared<const Pairing>(MakePairing(type, config)));
  return pairing_cache.back();
}

bool WriteBound(const void* value, const VariableDecl& decl, const VariableRef& ref,
                const Binding& pair) {
  if (pair.is_event) return WriteEvent(value, decl, ref);
  // A declaration without a value or default leaves the script value as it is.
  if (value == nullptr) return false;
  if (pair.is_array) return binder_internal::WriteArray(value, decl, ref, pair.element_kind);
  return binder_internal::WriteValue(value, decl, ref, pair.kind);
}

}  // namespace

void VariableRefSetInt(const VariableRef& ref, int32_t value) {
  if (ref.variable->IsStaticArray() || ref.variable->GetTypeKind() != KIND_INT) return;
  if (IsNullArg(ref.cell)) return;
  *static_cast<int32_t*>(ref.cell) = value;
}

void VariableRefSetFloat(const VariableRef& ref, float value) {
  if (ref.variable->IsStaticArray() || ref.variable->GetTypeKind() != KIND_FLOAT) return;
  if (IsNullArg(ref.cell)) return;
  *static_cast<float*>(ref.cell) = value;
}

void VariableRefSetObject(const VariableRef& ref, Instance* instance) {
  if (ref.variable->IsStaticArray() || ref.variable->GetTypeKind() != KIND_CLASS) return;
  AssignObjectValue(ref.cell, ref.variable, instance);
}

void BaseSourceScriptBinder::ReadFromInstance(Instance* instance, Class* type,
                                              BaseContainer* container) {
  if (container == nullptr || type == nullptr) return;
  BaseClass* config_class = container->GetClass();
  if (config_class == nullptr || config_class->GetVariableCount() == 0) return;
  if (type->variables.Count() == 0) return;
  CriticalSectionGuard guard(VmLock(type));
  InProgressScope in_progress(instance);
  const std::shared_ptr<const Pairing> pairing = FindPairing(type, config_class);
  for (const Binding& pair : pairing->read) {
    const VariableDecl& decl = config_class->GetVariable(pair.decl_index);
    Variable* member = type->variables[pair.member_index];
    void* cell = MemberCell(instance, member, pair.member_index);
    if (cell == nullptr) continue;
    const VariableRef ref{cell, member};
    if (pair.is_array) {
      binder_internal::ReadArray(container, decl, ref, pair.element_kind);
    } else {
      binder_internal::ReadValue(container, decl, ref, pair.kind);
    }
  }
}

void BaseSourceScriptBinder::WriteToInstance(Instance* instance, Class* type,
                                             BaseContainer* container) {
  if (container == nullptr || type == nullptr) return;
  CriticalSectionGuard guard(VmLock(type));
  BaseClass* config_class = container->GetClass();
  if (type->variables.Count() == 0 || config_class == nullptr) return;
  if (config_class->GetVariableCount() == 0) return;
  // Nested instances run their constructors, which may drop the last other reference to the
  // container or to the instance being filled.
  const RefPtr<BaseContainer> hold_container(container);
  const InstanceHold hold_instance(instance);
  const binder_internal::WritingScope writing(container);
  const std::shared_ptr<const Pairing> pairing = FindPairing(type, config_class);
  for (const Binding& pair : pairing->write) {
    const VariableDecl& decl = config_class->GetVariable(pair.decl_index);
    Variable* member = type->variables[pair.member_index];
    void* cell = MemberCell(instance, member, pair.member_index);
    if (cell == nullptr) continue;
    const void* value = container->FindValueInherited(decl.index);
    if (value == nullptr) value = decl.default_value;
    WriteBound(value, decl, VariableRef{cell, member}, pair);
  }
}

bool BaseSourceScriptBinder::ReadFromScriptVariable(BaseContainer* container,
                                                    const VariableDecl& decl,
                                                    const VariableRef& ref) {
  const Binding pair = BindingOf(ref.variable, 0, 0);
  if (pair.is_array) return binder_internal::ReadArray(container, decl, ref, pair.element_kind);
  return binder_internal::ReadValue(container, decl, ref, pair.kind);
}

bool BaseSourceScriptBinder::WriteToScriptVariable(const void* value, const VariableDecl& decl,
                                                   const VariableRef& ref) {
  return WriteBound(value, decl, ref, BindingOf(ref.variable, 0, 0));
}

}  // namespace tsr
