/*
 * Builds script classes: member layout, name lookup along the base chain, and the making of
 * derived and templated classes. A new class starts with its base's member and function records
 * and storage size, then AddVariable appends its own members behind them. Name tables are not
 * inherited, so the find methods walk from the class to its bases, and the nearest class that has
 * a name wins.
 */
#include "script/types/script_class.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr {

namespace {

// Member offsets are kept in 4-byte units in 16 bits.
constexpr uint32_t kMaxMemberOffset = 0x3FFFF;

}  // namespace

Class::Class(ScriptContext* owner, const char* class_name, uint32_t native_size, Class* base)
    : VarType(owner, KIND_CLASS, class_name, base), nativeSize(native_size) {
  valueSize = 8;
  if (base != nullptr) {
    // The base's state is taken at this moment; members the base gains later are not picked up
    // here, so it should be laid out first.
    scriptSize = base->scriptSize;
    variables = base->variables;
    functions = base->functions;
  }
}

Class::~Class() = default;

int32_t Class::AddVariable(Variable* variable) {
  const uint32_t count = variables.Count();
  variable->memberIndex = static_cast<int16_t>(count);
  uint32_t gap = 0;
  if (count == 0) {
    variable->memberSlot = 0;
  } else {
    const Variable* last = variables[count - 1];
    const VarType* type = variable->GetType();
    // A single value of a 4-byte type needs 4-byte alignment; all else, arrays and unknown types
    // included, gets 8. A 4-byte member at offset 0 followed by an 8-byte one gives end 4 and gap
    // 4, so the second lands in slot 2 and scriptSize grows from 4 to 16.
    const uint32_t alignment =
        type != nullptr && type->valueSize == 4 && !variable->IsStaticArray() ? 4 : 8;
    uint32_t end = uint32_t{last->memberSlot} * 4;
    if (last->HasInstanceStorage()) end += last->GetStorageSize();
    if (variable->HasInstanceStorage()) gap = (alignment - end % alignment) % alignment;
    // This leaves before the name table, size and member list change, so a refused member is not
    // part of the class.
    if (end + gap > kMaxMemberOffset) return -1;
    // A member without instance storage still records the running end here, because the next
    // member computes its own offset from the last record's slot.
    variable->memberSlot = static_cast<uint16_t>((end + gap) / 4);
  }
  variableNames.Insert(variable->name, count);
  if (variable->HasInstanceStorage()) {
    scriptSize += static_cast<int32_t>(gap + variable->GetStorageSize());
  }
  variables.Push(variable);
  return static_cast<int32_t>(count);
}

void Class::ReleaseMembers() {
  VarType::ReleaseMembers();
  // A cached instance links to the next one through the word that held its class.
  while (freeInstances != nullptr) {
    void* cached = freeInstances;
    // The link lies inside the block being freed, so it is read first.
    freeInstances = static_cast<void**>(cached)[1];
    context->root->FreeInstanceMemory(cached, this);
  }
  freeInstanceCount = 0;
}

int32_t Class::FindFunctionIndex(const char* function_name) const {
  for (const VarType* type = this; type != nullptr; type = type->baseType) {
    if (const uint32_t* index = type->functionNames.Get(function_name)) {
      // An index found in a base also fits this class, whose function list began as a copy of the
      // base's.
      return static_cast<int32_t>(*index);
    }
  }
  return -1;
}

Variable* Class::FindVariable(const char* variable_name) const {
  for (const VarType* type = this; type != nullptr; type = type->baseType) {
    if (const uint32_t* index = type->variableNames.Get(variable_name)) {
      return type->variables[*index];
    }
  }
  return nullptr;
}

// A private constructor anywhere in the base chain forbids creation. Classes with no constructor,
// or an index past their functions, do not count against it.
bool Class::CanCreateInstance() const {
  for (const Class* type = this; type != nullptr; type = type->GetBaseClass()) {
    if (type->constructorIndex == 0 || type->constructorIndex > type->functions.Count()) continue;
    // The index is 1-based: 3 means functions[2].
    const Funct* constructor = type->functions[type->constructorIndex - 1u];
    if ((constructor->functFlags & FUNC_PRIVATE_CTOR) != 0) return false;
  }
  return true;
}

bool Class::InheritsFrom(const VarType* type) const {
  for (const VarType* walk = this; walk != nullptr; walk = walk->baseType) {
    if (walk == type) return true;
  }
  return false;
}

bool Class::InheritsFromName(const char* class_name) const {
  if (class_name == nullptr) return false;
  for (const VarType* walk = this; walk != nullptr; walk = walk->baseType) {
    if (walk->name == class_name || std::strcmp(walk->name, class_name) == 0) return true;
  }
  return false;
}

// The flags choose the kind of class: TYPE_TEMPLATED gives a managed, templated class even on an
// unmanaged base, anything else a plain one.
Class* Class::CreateTemplatedClass(ScriptContext* owner, const char* class_name, uint32_t flags) {
  Class* created;
  if ((flags & TYPE_TEMPLATED) != 0) {
    created = new TemplatedClass(owner, class_name, sizeof(ManagedScriptInstance), this);
  } else {
    created = new Class(owner, class_name, sizeof(Instance), this);
  }
  created->typeFlags |= flags;
  return created;
}

int32_t Class::FormatInstance(const Instance* instance, char* buffer, uint32_t capacity) const {
  // snprintf returns the full length even when the buffer cuts the text short, so a result of
  // `capacity` or more means truncation.
  return std::snprintf(buffer, capacity, "%s<0x%016" PRIX64 ">", name,
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(instance)));
}

ManagedClass::ManagedClass(ScriptContext* owner, const char* class_name, uint32_t native_size,
                           Class* base)
    : Class(owner, class_name, native_size, base) {
  typeFlags |= TYPE_MANAGED | TYPE_MANAGED_MARK;
}

Class* ManagedClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                          uint32_t flags) {
  Class* created;
  if ((flags & TYPE_TEMPLATED) != 0) {
    created = new TemplatedClass(owner, class_name, sizeof(ManagedScriptInstance), this);
  } else {
    created = new ManagedClass(owner, class_name, sizeof(ManagedScriptInstance), this);
  }
  created->typeFlags |= flags | TYPE_MANAGED_TEMPLATE;
  return created;
}

TemplatedClass::TemplatedClass(ScriptContext* owner, const char* class_name, uint32_t native_size,
                               Class* base)
    : ManagedClass(owner, class_name, native_size, base) {
  typeFlags |= TYPE_TEMPLATED;
}

namespace ScriptClass {

// The walk ends at the first class that is not templated. An index past a class's arguments, or an
// argument of another kind, moves on to the base with the same index.
VarType* FindVariableType(const Class* type, uint32_t index) {
  for (const Class* walk = type; walk != nullptr; walk = walk->GetBaseClass()) {
    const auto* templated = dynamic_cast<const TemplatedClass*>(walk);
    if (templated == nullptr || (walk->typeFlags & TYPE_TEMPLATED) == 0) return nullptr;
    if (index < templated->templateArgs.Count()) {
      const TemplatedClass::TemplateArg& arg = templated->templateArgs[index];
      if (arg.kind == 1) return arg.type;
    }
  }
  return nullptr;
}

}  // namespace ScriptClass

}  // namespace tsr
