#pragma once
// VarType: one script type. Classes and enumerations are Class and its descendants; typedefs are
// TypedefType. A type's members and functions list the inherited ones first, at the indices they
// have in the base, while its name tables hold only the names this type adds.

#include <cstdint>

#include "script/types/attribute_list.h"
#include "script/types/script_types.h"
#include "system/containers/generic_array.h"
#include "system/containers/string_hash_map.h"

namespace tsr {

class VarType {
 public:
  // Interns the name in the context; the root type is the topmost base.
  VarType(ScriptContext* context, uint32_t kind, const char* type_name, VarType* base);
  virtual ~VarType();
  VarType(const VarType&) = delete;
  VarType& operator=(const VarType&) = delete;

  // Marks the function a method and appends it; returns its index.
  virtual int32_t AddFunction(Funct* funct);
  // Appends without layout (types that are not classes); returns the index.
  virtual int32_t AddVariable(Variable* variable);
  // Releases what the type's own members, functions and attributes hold, before the type goes.
  virtual void ReleaseMembers();

  uint32_t GetKind() const { return TypeWordKind(typeWord); }
  uint32_t GetIndex() const { return TypeWordIndex(typeWord); }
  bool IsClass() const { return GetKind() == KIND_CLASS; }
  // The target of a typedef; null for other kinds or a missing target.
  VarType* GetTypedefTarget() const;

  uint32_t typeWord = 0;
  uint32_t typeVarFlags = 0;
  const char* name = nullptr;
  ScriptContext* context = nullptr;
  VarType* rootType = nullptr;
  VarType* baseType = nullptr;
  uint64_t reserved = 0;
  AttributeList attributes{};
  uint32_t valueSize = 0;
  uint16_t reserved_half = 0;
  uint32_t reserved_word = 0;
  uint32_t typeFlags = 0;
  GenericArray<Variable*> variables;
  GenericArray<Funct*> functions;
  StringKeyHashMap<uint32_t> functionNames;
  StringKeyHashMap<uint32_t> variableNames;

 protected:
  // Members and functions the base already has (the inherited prefix of the arrays).
  uint32_t InheritedVariableCount() const;
  bool IsInheritedFunction(uint32_t index) const;
};

// An alias: LookupType follows it to the target.
class TypedefType final : public VarType {
 public:
  TypedefType(ScriptContext* context, const char* type_name, ScriptContext* target_context,
              uint32_t target_index);

  uint32_t targetIndex = 0;
  ScriptContext* targetContext = nullptr;
};

}  // namespace tsr
