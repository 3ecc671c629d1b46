// Type tables and name lookups through the context tree.
#include "script/context/script_context.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"

namespace tsr {

namespace {

// The type a pooled name maps to in the first context of the chain that has the name; a null
// entry counts as absent.
VarType* FindInChain(const ScriptContext* context, const char* pooled) {
  // The first context that has the name ends the walk, even with a null entry; parents beyond it
  // are not asked.
  for (; context != nullptr; context = context->parent) {
    if (const uint32_t* index = context->typeNames.Get(pooled)) return context->types[*index];
  }
  return nullptr;
}

}  // namespace

// Looks through this context and its parents by pooled name, then through the children if asked.
// Typedefs are followed to their final type, whose variable flags go into the result unless a
// lookup flag changes it.
TypeLookup ScriptContext::LookupType(const char* type_name, uint32_t lookup_flags) const {
  const char* pooled = FindPooledString(type_name);
  VarType* found = pooled != nullptr ? FindInChain(this, pooled) : nullptr;
  if (found == nullptr && (lookup_flags & kLookupChildren) != 0) {
    found = FindTypeInChildren(type_name);
  }
  if (found == nullptr) return {nullptr, 0};

  VarType* final_type = found;
  while (final_type->GetKind() == KIND_TYPEDEF) {
    VarType* target = final_type->GetTypedefTarget();
    if (target == nullptr) {
      // A typedef chain that ends in null falls back to the typedef first found, not to the last
      // one reached.
      final_type = found;
      break;
    }
    final_type = target;
  }

  TypeLookup result{final_type, final_type->typeVarFlags};
  if ((lookup_flags & kLookupKeepTypedef) != 0) {
    // Keeping the typedef does not apply when it leads to a class: the class is then returned with
    // its variable flags. Otherwise the type found is returned with flags 0.
    const bool typedef_to_class = found->GetKind() == KIND_TYPEDEF && final_type->IsClass();
    if (!typedef_to_class) result = {found, 0};
  }
  if ((lookup_flags & kLookupEnumAsInt) != 0 && final_type->IsClass() &&
      (final_type->typeFlags & TYPE_ENUM) != 0) {
    result.type = root->intType;
  }
  return result;
}

Class* ScriptContext::FindClassByName(const char* class_name, uint32_t lookup_flags) const {
  VarType* type = LookupType(class_name, lookup_flags).type;
  return type != nullptr && type->IsClass() ? static_cast<Class*>(type) : nullptr;
}

// Depth first: a child's whole subtree is searched before its next sibling, and a null entry does
// not stop the search.
VarType* ScriptContext::FindTypeInChildren(const char* type_name) const {
  for (const ScriptContext* child = firstChild; child != nullptr; child = child->nextSibling) {
    if (const uint32_t* index = child->typeNames.Get(type_name)) {
      if (VarType* type = child->types[*index]) return type;
    }
    if (VarType* type = child->FindTypeInChildren(type_name)) return type;
  }
  return nullptr;
}

bool ScriptContext::AddType(VarType* type, uint32_t type_flags) {
  VarType* existing = LookupType(type->name, 0).type;
  // Only a type of this very context blocks the name; one found in a parent is shadowed instead.
  if (existing != nullptr && existing->context == this) return false;
  type->typeFlags |= type_flags;
  AppendType(type);
  return true;
}

void ScriptContext::AppendType(VarType* type) {
  const uint32_t index = types.Count();
  // The kind in the top four bits stays and the table position fills the rest: kind 6 at position
  // 5 gives 0x60000005.
  type->typeWord = (type->typeWord & ~kTypeIndexMask) | index;
  types.Push(type);
  typeNames.Insert(type->name, index);
  Variable* type_variable = nullptr;
  const uint32_t kind = type->GetKind();
  if (kind == KIND_CLASS || kind == KIND_TYPEDEF) {
    type_variable = NewVariable(type, type->typeVarFlags | VAR_ARRAY_ARG, 1, true, type->name);
  }
  // Null is pushed for the other kinds too, so that both tables share one index.
  typeVariables.Push(type_variable);
}

VarType* ScriptContext::GetIntType() const {
  return root->intType;
}

}  // namespace tsr
