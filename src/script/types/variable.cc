/*
 * Resolves a variable's type and derives its kind, size and element kind from it, and creates
 * variables in a context's pool. GetType turns the index in the type word into an entry of the
 * context's type list, and the other queries build on that. NewVariable copies the type's word and
 * context into the variable, which is what lets GetType find the type again.
 */
#include "script/types/variable.h"

#include <cstring>

#include "script/context/script_context.h"
#include "script/interpreter/frame_plan.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"

namespace tsr {

VarType* Variable::GetType() const {
  const uint32_t index = TypeWordIndex(typeWord);
  if (context == nullptr || index >= context->types.Count()) return nullptr;
  return context->types[index];
}

// Falls back on the kind bits of the type word when the type can't be looked up.
uint32_t Variable::GetTypeKind() const {
  const VarType* type = GetType();
  return type != nullptr ? type->GetKind() : TypeWordKind(typeWord);
}

uint32_t Variable::GetStorageSize() const {
  const VarType* type = GetType();
  const uint32_t value_size = type != nullptr ? type->valueSize : 0;
  // Five elements of a 4-byte type take 20 bytes plus 8 for the pointer, 28 in all.
  return IsStaticArray() ? value_size * GetElementCount() + 8 : value_size;
}

bool Variable::GetArrayElementKind(uint32_t* kind) const {
  const VarType* type = GetType();
  if (type == nullptr || !type->IsClass()) return false;
  const auto* type_class = static_cast<const Class*>(type);
  if (!type_class->InheritsFromName("array")) return false;
  // The class's own first template argument, else its templated base's; "array" itself names
  // no element type.
  const VarType* element = nullptr;
  const auto* templated = dynamic_cast<const TemplatedClass*>(type_class);
  if (templated != nullptr && !templated->templateArgs.IsEmpty() &&
      templated->templateArgs[0].kind == 1) {
    element = templated->templateArgs[0].type;
  } else if (const Class* base = type_class->GetBaseClass();
             base != nullptr && (base->typeFlags & TYPE_TEMPLATED) != 0) {
    element = ScriptClass::FindVariableType(base, 0);
  }
  // On this and every other false return, *kind is left untouched.
  if (element == nullptr) return false;
  *kind = element->GetKind();
  return true;
}

Variable* ScriptContext::NewVariable(VarType* type, uint32_t var_flags, uint32_t count,
                                     bool allocate, const char* variable_name) {
  auto* variable = static_cast<Variable*>(pool.Allocate(sizeof(Variable)));
  NoteNewDeclaration();
  if ((var_flags & VAR_MEMBER) != 0) variable->memberIndex = -1;
  variable->typeWord = type->typeWord;
  variable->context = type->context;
  variable->name = variable_name;
  const bool is_vector = type->GetKind() == KIND_VECTOR;
  // A vector is stored as floats: count 0 leaves dim2 at 0 and gives one vector of 3 elements,
  // while count 4 gives 3 * 4 = 12.
  if (is_vector) {
    var_flags |= VAR_STATIC_ARRAY;
    variable->dim1 = 3;
    variable->dim2 = static_cast<uint16_t>(count);
  } else {
    variable->dim1 = static_cast<uint16_t>(count);
  }
  variable->flags = var_flags;
  // Without allocation even a text cell is not set to the empty text, so the caller has to supply
  // the value.
  if (!allocate) return variable;

  const bool is_string = type->GetKind() == KIND_STRING;
  if ((var_flags & VAR_STATIC_ARRAY) == 0) {
    if (is_string) variable->value.text = root->emptyString;
    return variable;
  }
  const uint32_t elements = variable->GetElementCount();
  if (elements == 0 || type->valueSize == 0) return variable;
  void* storage = pool.Allocate(type->valueSize * elements);
  variable->value.pointer = storage;
  if (is_string) {
    auto** texts = static_cast<char**>(storage);
    // Each text starts as the shared empty text, since text cells must not be null once written.
    for (uint32_t i = 0; i < elements; ++i) texts[i] = root->emptyString;
  }
  return variable;
}

}  // namespace tsr
