#pragma once
// Class: a script class or enumeration (kind KIND_CLASS). An instance is the class's native part
// (`nativeSize` bytes: a plain Instance, a ManagedInstance, or a larger native object) followed by
// `scriptSize` bytes of member storage. ManagedClass makes reference-counted instances;
// TemplatedClass is a managed class made for one set of template arguments (array, set, map).

#include <cstdint>

#include "script/types/var_type.h"
#include "system/containers/generic_array.h"

namespace tsr {

// What ConstructNative builds the native part from.
struct NativeConstruct {
  void* memory;  // the instance's memory, class already counted
  Class* type;
  void* native_arg;
  uint64_t extra;
};

class Class : public VarType {
 public:
  // Inherits the base's members and functions (the same records at the same indices).
  Class(ScriptContext* context, const char* class_name, uint32_t native_size, Class* base);
  ~Class() override;

  // Lays the member out after the earlier ones; -1 when its offset would pass 0x3FFFF bytes.
  int32_t AddVariable(Variable* variable) override;
  // Also gives back the memory of the instances the class keeps for reuse.
  void ReleaseMembers() override;

  // Allocation and the native part.
  virtual Instance* AllocateInstance(void* native_arg, uint64_t extra);
  virtual Instance* ConstructNative(const NativeConstruct& record);
  virtual void DeleteInstance(Instance* instance);
  virtual void AttachInstance(Instance* instance);
  virtual void DetachInstance(Instance* instance);
  virtual const char* GetInstanceTypeName() const { return "Instance"; }
  // Writes the 32-bit hashes of the native reflected types; returns how many.
  virtual uint32_t GetNativeTypeKeys(uint32_t* /*keys*/) const { return 0; }
  virtual Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name, uint32_t flags);
  // "%s<0x%016zX>" with the class name and the instance address; returns the length.
  virtual int32_t FormatInstance(const Instance* instance, char* buffer, uint32_t capacity) const;

  Class* GetBaseClass() const { return static_cast<Class*>(baseType); }
  // Searches this class's names, then each base's; the index is valid in this class's functions.
  int32_t FindFunctionIndex(const char* function_name) const;
  Variable* FindVariable(const char* variable_name) const;
  bool CanCreateInstance() const;
  bool InheritsFrom(const VarType* type) const;
  bool InheritsFromName(const char* class_name) const;
  bool IsManaged() const { return (typeFlags & TYPE_MANAGED) != 0; }

  // A new instance, its constructors run when asked.
  Instance* NewInstance(bool run_constructors);

  uint32_t nativeSize = 0;
  int32_t scriptSize = 0;
  uint16_t constructorIndex = 0;  // 1-based into functions; 0 = none
  uint16_t destructorIndex = 0;
  // Freed instances kept for reuse, linked through their class slot.
  void* freeInstances = nullptr;
  int16_t freeInstanceCount = 0;
  int16_t freeInstanceLimit = 0;
};

class ManagedClass : public Class {
 public:
  ManagedClass(ScriptContext* context, const char* class_name, uint32_t native_size, Class* base);

  Instance* ConstructNative(const NativeConstruct& record) override;
  // Refuses while strong references exist; otherwise weak references read null afterwards.
  void DeleteInstance(Instance* instance) override;
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

class TemplatedClass : public ManagedClass {
 public:
  struct TemplateArg {
    uint32_t kind;  // 1: a type argument
    VarType* type;
  };

  TemplatedClass(ScriptContext* context, const char* class_name, uint32_t native_size, Class* base);

  GenericArray<TemplateArg> templateArgs;
};

namespace ScriptClass {
// Template argument `index` of the class, or of its templated bases; null when none.
VarType* FindVariableType(const Class* type, uint32_t index);
}  // namespace ScriptClass

}  // namespace tsr
