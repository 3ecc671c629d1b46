/*
 * Builds up a script type and gives back what it holds before it goes. Functions and variables are
 * appended to arrays whose positions serve as their indices, with a name table beside each array,
 * and a typedef finds its target by index in another context's type list. Teardown walks the same
 * arrays: ReleaseMembers passes over what the base already has, hands each remaining function to
 * ReleaseFunctionValues, and releases attributes and static values. It has to run before the
 * destructor, which itself frees only the attribute list and releases no references.
 */
#include "script/types/var_type.h"

#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr {

namespace {

void ReleaseAttributes(AttributeList& attributes) {
  for (uint32_t i = 0; i < attributes.count; ++i) {
    Variable* attribute = attributes.items[i];
    attribute->ReleaseReferences(attribute);
  }
  attributes.Free();
}

// Parameters and static locals own their values (texts in VM blocks, counted references).
void ReleaseOwnedValue(Variable* variable) {
  // AssignVariable can point a static array at its source's elements, so they need not be this
  // variable's to clear.
  if (variable->IsStaticArray()) return;
  const uint32_t kind = variable->GetTypeKind();
  if (kind == KIND_STRING || Variable::IsManagedRef(variable)) variable->ClearValue(variable);
}

}  // namespace

// The kind takes the top four bits of the type word and the rest start at zero: kind 2 gives
// 0x20000000.
VarType::VarType(ScriptContext* owner, uint32_t kind, const char* type_name, VarType* base)
    : typeWord(kind << 28),
      name(owner->InternString(type_name)),
      context(owner),
      rootType(this),
      baseType(base) {
  // For a chain A, B, C the root of C moves to B and then A; without a base it stays the type
  // itself.
  for (VarType* top = base; top != nullptr; top = top->baseType) rootType = top;
}

VarType::~VarType() {
  attributes.Free();
}

int32_t VarType::AddFunction(Funct* funct) {
  funct->functFlags |= FUNC_METHOD;
  const uint32_t index = functions.Count();
  functionNames.Insert(funct->name, index);
  functions.Push(funct);
  return static_cast<int32_t>(index);
}

int32_t VarType::AddVariable(Variable* variable) {
  const uint32_t index = variables.Count();
  variableNames.Insert(variable->name, index);
  variables.Push(variable);
  return static_cast<int32_t>(index);
}

// Follows one step only, so a target that is itself a typedef comes back unresolved. The kind test
// must precede the cast.
VarType* VarType::GetTypedefTarget() const {
  if (GetKind() != KIND_TYPEDEF) return nullptr;
  const auto* alias = static_cast<const TypedefType*>(this);
  if (alias->targetContext == nullptr ||
      alias->targetIndex >= alias->targetContext->types.Count()) {
    return nullptr;
  }
  return alias->targetContext->types[alias->targetIndex];
}

// The direct base is enough, because its array already starts with its own inherited variables.
uint32_t VarType::InheritedVariableCount() const {
  return baseType != nullptr ? baseType->variables.Count() : 0;
}

// Compares by slot and pointer: a different function at a base's index is an override and counts
// as this type's own.
bool VarType::IsInheritedFunction(uint32_t index) const {
  for (const VarType* base = baseType; base != nullptr; base = base->baseType) {
    if (index < base->functions.Count() && base->functions[index] == functions[index]) return true;
  }
  return false;
}

void VarType::ReleaseMembers() {
  for (uint32_t i = InheritedVariableCount(); i < variables.Count(); ++i) {
    ReleaseAttributes(variables[i]->attributes);
  }
  for (uint32_t i = 0; i < functions.Count(); ++i) {
    if (!IsInheritedFunction(i)) ReleaseFunctionValues(functions[i]);
  }
  for (uint32_t i = InheritedVariableCount(); i < variables.Count(); ++i) {
    Variable* member = variables[i];
    // Other members keep their values outside the declaration, so there is nothing to clear here.
    if ((member->flags & VAR_STATIC) == 0) continue;
    if ((member->flags & VAR_STRONG) != 0) member->ReleaseReferences(member);
    member->ClearValue(member);
  }
  ReleaseAttributes(attributes);
}

void ReleaseFunctionValues(Funct* funct) {
  if (funct->attributes.items != nullptr) ReleaseAttributes(funct->attributes);
  for (uint32_t i = 0; i < funct->variables.Count(); ++i) {
    Variable* variable = funct->variables[i];
    if (i < funct->paramCount || (variable->flags & VAR_STATIC) != 0) ReleaseOwnedValue(variable);
  }
  Variable* result = funct->result;
  // The context is tested first because the root is reached through it.
  if (result == nullptr || result->context == nullptr ||
      result->context->root->IsSharedResult(result) || result->IsStaticArray()) {
    return;
  }
  if (result->GetTypeKind() == KIND_CLASS) {
    ClearObjectResult(result);
  } else if (result->GetTypeKind() == KIND_STRING) {
    // The result block, or whatever text replaced it, goes with the value.
    result->ClearValue(result);
    // Reset so that the function keeps no pointer to a block that went with the value.
    funct->result_block = nullptr;
  }
}

TypedefType::TypedefType(ScriptContext* owner, const char* type_name, ScriptContext* target_context,
                         uint32_t target_index)
    : VarType(owner, KIND_TYPEDEF, type_name, nullptr),
      targetIndex(target_index),
      targetContext(target_context) {}

}  // namespace tsr
