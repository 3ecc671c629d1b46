// Native registration: the declare pass adds native classes and enumerations to a context, the
// link pass stores native entries in the functions the scripts declared (or creates them).

#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"

namespace tsr {
namespace {

// A function of one of these forms can take a native entry; a script function cannot.
constexpr uint32_t kNativeEntryForms = FUNC_NATIVE_DIRECT | FUNC_NATIVE | FUNC_CREATED_BY_LINK;
constexpr int kMaxLinkErrorName = 1024;

Funct* StoreEntry(Funct* funct, void* entry) {
  if (funct == nullptr || (funct->functFlags & kNativeEntryForms) == 0) return nullptr;
  funct->code = entry;
  funct->functFlags |= FUNC_LINKED;
  return funct;
}

void AttachResultBlock(ScriptContext* root, Funct* funct, uint32_t size) {
  if (size == 0 || funct->result == nullptr || root->IsSharedResult(funct->result)) return;
  // Linked again: the earlier block goes back before the result points elsewhere.
  funct->ReleaseResultBlock();
  funct->result_block = root->AllocBlock(size, nullptr);
  // Read before any native wrote: an empty text, a zero vector.
  std::memset(funct->result_block, 0, size);
  funct->result->value.pointer = funct->result_block;
}

// A function the scripts have not declared (yet), returning nothing until they do.
Funct* NewLinkedFunct(ScriptContext* context, uint32_t flags, const char* function_name) {
  Funct* funct = context->NewFunct(flags, context->InternString(function_name));
  funct->result = context->root->voidResult;
  funct->context = context;
  return funct;
}

}  // namespace

bool ScriptContext::RegisterClass(Class* type) {
  return type != nullptr && AddType(type, TYPE_NATIVE);
}

Class* ScriptContext::RegisterEnum(const char* enum_name) {
  auto* type = new Class(this, enum_name, sizeof(Instance), nullptr);
  if (!AddType(type, TYPE_NATIVE | TYPE_ENUM)) {
    delete type;
    return nullptr;
  }
  return type;
}

Variable* ScriptContext::AddEnumValue(Class* enumeration, const char* value_name,
                                      uint32_t var_flags) {
  if (enumeration == nullptr) return nullptr;
  // Variable names are pooled texts: the caller's text need not outlive the registration.
  Variable* constant =
      NewVariable(GetIntType(), var_flags | VAR_ENUM_CONSTANT, 0, true, InternString(value_name));
  enumeration->AddVariable(constant);
  return constant;
}

Class* ScriptContext::FindClass(const char* class_name) const {
  // Only class records are Class objects; anything else found by the name is no class.
  VarType* type = LookupType(class_name, kLookupKeepTypedef).type;
  return type != nullptr && type->IsClass() ? static_cast<Class*>(type) : nullptr;
}

Funct* ScriptContext::RegisterNativeMethod(Class* type, const char* method_name, void* entry,
                                           uint32_t result_block_size, bool create) {
  Funct* funct = LinkMethodChecked(type, method_name, entry, create);
  if (funct != nullptr) AttachResultBlock(root, funct, result_block_size);
  return funct;
}

Funct* ScriptContext::RegisterManagedMethod(Class* type, const char* method_name, void* entry,
                                            uint32_t result_block_size) {
  Funct* funct = LinkMethodOrCreate(type, method_name, entry);
  if (funct != nullptr) AttachResultBlock(root, funct, result_block_size);
  return funct;
}

Funct* ScriptContext::RegisterGlobalFunction(const char* function_name, void* entry,
                                             uint32_t result_block_size) {
  Funct* funct = LinkGlobalFunction(function_name, entry);
  if (funct != nullptr) AttachResultBlock(root, funct, result_block_size);
  return funct;
}

Funct* ScriptContext::AttachMethodData(Class* type, const char* method_name,
                                       uint32_t result_block_size) {
  if (type == nullptr) return nullptr;
  const int32_t index = type->FindFunctionIndex(method_name);
  if (index < 0) return nullptr;
  Funct* funct = type->functions[static_cast<uint32_t>(index)];
  if (funct != nullptr) AttachResultBlock(root, funct, result_block_size);
  return funct;
}

Funct* ScriptContext::LinkGlobalFunction(const char* function_name, void* entry) {
  for (ScriptContext* context = this; context != nullptr; context = context->parent) {
    const char* pooled = context->FindPooledString(function_name);
    if (pooled == nullptr) continue;
    const uint32_t* index = context->functionNames.Get(pooled);
    if (index == nullptr) continue;
    Funct* found = *index < context->functions.Count() ? context->functions[*index] : nullptr;
    if (found == nullptr) break;
    // A script function of that name keeps its code: a native entry would replace its bytecode.
    return StoreEntry(found, entry);
  }
  Funct* funct = NewLinkedFunct(this, FUNC_CREATED_BY_LINK, function_name);
  AddGlobalFunction(funct);
  return StoreEntry(funct, entry);
}

Funct* ScriptContext::LinkMethodOrCreate(Class* type, const char* method_name, void* entry) {
  if (type == nullptr) return nullptr;
  const int32_t index = type->FindFunctionIndex(method_name);
  Funct* funct = nullptr;
  if (index >= 0) {
    funct = type->functions[static_cast<uint32_t>(index)];
  } else {
    funct = NewLinkedFunct(this, FUNC_CREATED_BY_LINK, method_name);
    type->AddFunction(funct);
  }
  return StoreEntry(funct, entry);
}

Funct* ScriptContext::LinkMethodChecked(Class* type, const char* method_name, void* entry,
                                        bool create) {
  if (type == nullptr) return nullptr;
  const int32_t index = type->FindFunctionIndex(method_name);
  Funct* funct = nullptr;
  if (index >= 0) {
    funct = type->functions[static_cast<uint32_t>(index)];
  } else if (create) {
    funct = NewLinkedFunct(this, FUNC_CREATED_BY_LINK | FUNC_STATIC, method_name);
    type->AddFunction(funct);
  } else {
    char reason[kMaxLinkErrorName + 64];
    std::snprintf(reason, sizeof(reason), "Linking non-existing fuction '%.*s'", kMaxLinkErrorName,
                  method_name != nullptr ? method_name : "");
    root->Error(reason, 1);
    return nullptr;
  }
  return StoreEntry(funct, entry);
}

}  // namespace tsr
