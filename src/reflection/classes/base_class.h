#pragma once
// BaseClass: the run-time descriptor of one reflected data class X, named
// XClass: its name, its parent descriptor, the ordered table of variable
// declarations (a variable's index is its position), an index from variable
// names to positions, the editor categories and the class's editor
// information. Descriptors are filled once at start-up by RegisterVariables,
// on one thread, and only read afterwards.
//
// A descriptor derived from B registers B's variables first:
//
//   void FooClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
//     if (parent == nullptr) {
//       BarClass::RegisterVariables(registry, nullptr);
//     } else if (InheritVariables(parent)) {
//       return;  // a descriptor of this class: the table is complete
//     }
//     SetCategory("General", 0);
//     VariableDecl decl;
//     decl.ConstructIntEnum(...);
//     Foo::size_index = RegisterVariable(decl);
//   }

#include <cstdint>

#include "reflection/variables/variable_decl.h"
#include "system/containers/generic_array.h"
#include "system/containers/string_hash_map.h"
#include "system/core/base_item.h"
#include "system/core/disable_copy.h"
#include "system/core/ref_count.h"

namespace tsr {

class BaseContainer;
class ClassRegistry;
class ContainerSerializeInput;
class ContainerSerializeOutput;
class DynStringBase;
class ResourceName;
class SharedItem;
struct ParmEnum;

struct VariableCategory {
  const char* name = nullptr;  // interned
  void* reserved = nullptr;
  int32_t sort_order = 0;
};

// The categories under which an editor groups a descriptor's variables, in
// the order they were first named. The current category is one process-wide
// index (-1 for none) that each registration stamps into its declaration.
class VariableCategories {
 public:
  // Makes the named category current; a new name is appended with
  // `sort_order`, a known one keeps its first order.
  void SetCategory(const char* name, int32_t sort_order);

  const GenericArray<VariableCategory>& GetCategories() const { return categories_; }

  static int32_t GetCurrentCategory();
  static void SetCurrentCategory(int32_t index);

 protected:
  GenericArray<VariableCategory> categories_;
};

// Editor information of a class. Derived descriptors keep further editor data
// in their own members.
struct ClassEditorInfo {
  const char* category = nullptr;
  const char* icon_path = nullptr;
  const char* description = nullptr;
  uint32_t word = 0;
  uint8_t flags[3] = {1, 1, 0};
};

class BaseClass : public BaseItem, public VariableCategories, private CDisableCopy {
  TSR_TYPED_ITEM(BaseClass, BaseItem);

 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  // `name` is the data class name (the descriptor's name without "Class").
  BaseClass(const char* name, BaseClass* parent);
  ~BaseClass() override;

  const char* GetName() const { return name_; }
  BaseClass* GetParent() const { return parent_; }

  uint32_t GetVariableCount() const { return declarations_.Count(); }
  // No range check: the caller passes an index below the count.
  const VariableDecl& GetVariable(uint32_t index) const { return declarations_[index]; }
  VariableDecl& GetVariable(uint32_t index) { return declarations_[index]; }
  const VariableDeclArray& GetVariables() const { return declarations_; }
  const StringKeyHashMap<uint32_t>& GetNameIndex() const { return name_index_; }

  // The index of the named variable, or kNotFound (also for null or "").
  uint32_t FindVariable(const char* name) const;

  // Appends the declaration, stamps its index and the current category,
  // indexes its name and parses its default. RegisterVariable takes the
  // default value and options over (the caller's declaration is left without);
  // RegisterVariableCopy leaves the caller's declaration intact.
  uint32_t RegisterVariable(VariableDecl& decl);
  uint32_t RegisterVariableCopy(const VariableDecl& decl);

  // Copies the parent's declarations, name index and categories; true when
  // the parent is a descriptor of this same class.
  bool InheritVariables(const BaseClass* parent);
  // RegisterVariables of descriptors that declare nothing of their own.
  void RegisterVariablesInheritOnly(ClassRegistry* registry, const BaseClass* parent);

  virtual ClassEditorInfo* GetEditorInfo() { return &editor_info_; }
  const ClassEditorInfo* GetEditorInfo() const { return &editor_info_; }

  // Naming of objects a text gives without a name: 0 unnamed, 1 a new object
  // id as path, 2 a new object id and an empty path.
  virtual uint32_t GetNamingKind() const { return 2; }
  // Writes a title of the container and returns true, when the class can.
  virtual bool GetDisplayName(const BaseContainer* container, DynStringBase& out) const {
    return false;
  }
  // False leaves the variable out of a written container.
  virtual bool ShouldWriteVariable(const BaseContainer* container, const VariableDecl& decl,
                                   const void* value) const {
    return true;
  }

  // Fills `options` with the options of variable `index` known only at run
  // time and returns true; false when the declaration's own options apply.
  virtual bool GetDynamicOptions(uint32_t index, const BaseContainer* container,
                                 const void* context,
                                 GenericArray<const ParmEnum*>& options) const {
    return false;
  }

  // Writer hooks. BeforeWrite runs before the variables of a container are
  // written, WriteChildren after them. WriteCustomValue writes, as text, a
  // value the writer has no form for (the writer has opened a text section).
  virtual bool ShouldWriteInheritance(const BaseContainer* container) const;
  virtual void BeforeWrite(ContainerSerializeOutput& adapter,
                           const BaseContainer* container) const {}
  virtual void WriteCustomValue(ContainerSerializeOutput& adapter, const BaseContainer* container,
                                const VariableDecl& decl, const void* value) const {}
  // Writes the children the adapter's filter accepts, inside one scope that
  // is opened only when at least one is accepted.
  virtual void WriteChildren(ContainerSerializeOutput& adapter,
                             const BaseContainer* container) const;

  // Reader hooks. ResolveUnknownVariable supplies a declaration for a name
  // the class does not declare (null skips the member); SetUnknownVariable
  // receives each value read for such a declaration. ReadCustomValue reads a
  // value the readers cannot; `cursor` is the reader's own position (the
  // text and binary readers pass different kinds) and false leaves it unread.
  virtual const VariableDecl* ResolveUnknownVariable(ContainerSerializeInput& adapter,
                                                     const char* name,
                                                     BaseContainer* container) const {
    return nullptr;
  }
  virtual void SetUnknownVariable(ContainerSerializeInput& adapter, const void* value,
                                  const VariableDecl& decl, BaseContainer* container) const {}
  virtual bool ReadCustomValue(ContainerSerializeInput& adapter, void* cursor,
                               BaseContainer* container, uint32_t index) const {
    return false;
  }
  // Called when the reader has completed `container`, a child of `parent`
  // (null at the top level).
  virtual void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                              BaseContainer* parent) const {}
  // The ancestor a file names: the container resource of that name, or null.
  virtual RefPtr<BaseContainer> LoadAncestor(ContainerSerializeInput& adapter,
                                             const ResourceName& name) const;
  // A name with a new object id, an empty path and index -1.
  virtual ResourceName NewObjectName() const;

  // The loaded resource of that name when it is a container; null for an
  // empty name, without a resource manager, or when there is no such
  // container.
  static RefPtr<BaseContainer> GetContainerResource(const ResourceName& name);

  // Text of variable `index` for editors and tools. GetDefaultText does not
  // read the container; GetValueText gives false when the container sees no
  // own or inherited value; SetValueText replaces an array as a whole.
  virtual void GetDefaultText(uint32_t index, const BaseContainer* container,
                              DynStringBase& out) const;
  virtual bool GetValueText(uint32_t index, const BaseContainer* container,
                            DynStringBase& out) const;
  virtual void SetValueText(uint32_t index, BaseContainer* container, const char* text) const;

  // Values of variables whose type has no built-in storage.
  virtual void* CreateCustomValue(uint32_t index, ValueAllocator* allocator) const {
    return nullptr;
  }
  virtual void DestroyCustomValue(uint32_t index, void* value, ValueAllocator* allocator) const {}
  virtual void* CopyCustomValue(uint32_t index, const void* source,
                                ValueAllocator* allocator) const {
    return nullptr;
  }

  // Called after an object array read from a file was merged with the one
  // the container inherits.
  virtual void OnObjectArrayMerged(BaseContainer* container,
                                   GenericArray<RefPtr<SharedItem>>* objects,
                                   uint32_t index) const {}

  // A new container of this class without values, named `name` (may be
  // null); null when no memory is left for it. The default kind is a
  // BaseSource.
  virtual RefPtr<BaseContainer> CreateContainer(const ResourceName& name);
  // True for descriptors that serve only as bases of other classes.
  virtual bool IsAbstract() const { return false; }

  // Fills the declaration table. The root only resets the current category.
  virtual void RegisterVariables(ClassRegistry* registry, const BaseClass* parent);
  virtual void ResetEditorInfo();

 protected:
  // The descriptor of an OBJECT variable's element class `name`: the
  // registry's, else the engine's search over its modules; null when neither
  // knows a descriptor of that name.
  static BaseClass* FindObjectClass(ClassRegistry* registry, const char* name);

 private:
  uint32_t AddDeclaration(VariableDecl&& decl);

  BaseClass* parent_;
  const char* name_;
  VariableDeclArray declarations_;
  StringKeyHashMap<uint32_t> name_index_;
  ClassEditorInfo editor_info_;
};

}  // namespace tsr
