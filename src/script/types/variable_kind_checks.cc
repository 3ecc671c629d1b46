// The type tests natives use on their parameters and results. A variable's type word carries its
// type's kind, so the kind tests need no type lookup.

#include "script/context/script_context.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"

namespace tsr {
namespace {

uint32_t KindOf(const Variable* v) {
  return TypeWordKind(v->typeWord);
}

// The member pointer picks which built-in type to compare with. A built-in that is not set must
// fail here, or a variable whose type can't be resolved would match it as null.
bool IsBuiltinType(const Variable* v, VarType* ScriptContext::*type) {
  const ScriptContext* vm = CurrentScriptVM;
  return vm != nullptr && vm->*type != nullptr && v->GetType() == vm->*type;
}

}  // namespace

bool Variable::IsString(const Variable* v) {
  return v != nullptr && KindOf(v) == KIND_STRING && !v->IsStaticArray();
}

bool Variable::IsResourceName(const Variable* v) {
  return IsString(v) && IsBuiltinType(v, &ScriptContext::resourceNameType);
}

bool Variable::IsBool(const Variable* v) {
  return v != nullptr && KindOf(v) == KIND_INT && !v->IsStaticArray() &&
         IsBuiltinType(v, &ScriptContext::boolType);
}

// A float array of three passes like a plain vector; an array of two vectors has 6 elements and
// fails.
bool Variable::IsVector(const Variable* v) {
  if (v == nullptr) return false;
  const uint32_t kind = KindOf(v);
  return (kind == KIND_FLOAT || kind == KIND_VECTOR) && v->IsStaticArray() &&
         v->GetElementCount() == 3;
}

// The kind comes from the type word, but being managed is a flag of the type, so this test does
// need the lookup.
bool Variable::IsManagedRef(const Variable* v) {
  if (v == nullptr || KindOf(v) != KIND_CLASS) return false;
  if ((v->flags & (VAR_ARRAY_ARG | VAR_UNTRACKED)) != 0) return false;
  const VarType* type = v->GetType();
  return type != nullptr && (type->typeFlags & TYPE_MANAGED) != 0;
}

// IsManagedRef goes first: it turns away null before the flags are read.
bool Variable::IsWeakManagedRef(const Variable* v) {
  return IsManagedRef(v) && (v->flags & VAR_STRONG) == 0;
}

}  // namespace tsr
