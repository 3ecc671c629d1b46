#pragma once
// The managed script class "BaseContainerList": a view that natives hand out over the object
// array of one container variable. The view borrows the storage: it holds no reference on the
// container that owns it and is valid only while that container lives.

#include <cstdint>

#include "reflection/containers/base_container.h"
#include "script/instances/instance.h"
#include "script/natives/script_args.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr::API::ContainersAPI {

using ContainerObjectArray = ContainerValue<VariableType::kObjectArray>::Type;

class BaseContainerList : public ManagedNativeInstance {
 public:
  BaseContainerList();
  ~BaseContainerList() override;

  virtual BaseContainer* Get(uint32_t index) const { return nullptr; }
  virtual bool Set(uint32_t index, BaseContainer* container) { return false; }
  virtual bool Insert(BaseContainer* container, int32_t index) { return false; }
  virtual bool Remove(BaseContainer* container) { return false; }
  virtual uint32_t Count() const { return 0; }

  // The last reference frees the heap object; no VM memory is involved.
  void Delete() override { delete this; }
  void DeleteObject() override {}
};

// Read-only view.
class BCObjectPtrConstArray : public BaseContainerList {
 public:
  explicit BCObjectPtrConstArray(const ContainerObjectArray* items) : items(items) {}

  BaseContainer* Get(uint32_t index) const override;
  uint32_t Count() const override { return items != nullptr ? items->Count() : 0; }

  const ContainerObjectArray* items;
};

// Editable view: changes go straight into the container's own array.
class BCObjectPtrArray : public BaseContainerList {
 public:
  explicit BCObjectPtrArray(ContainerObjectArray* items) : items(items) {}

  BaseContainer* Get(uint32_t index) const override;
  bool Set(uint32_t index, BaseContainer* container) override;
  bool Insert(BaseContainer* container, int32_t index) override;
  bool Remove(BaseContainer* container) override;
  uint32_t Count() const override { return items != nullptr ? items->Count() : 0; }

  ContainerObjectArray* items;
};

// Lists are made natively and attached to the class; a script `new` makes a plain managed
// object that is no list.
using BaseContainerListClass = NativeScriptClass<ManagedScriptInstance, "BaseContainerList">;

// The list natives; argument 0 is the list object.
void ListGet(ScriptArgs* args, Funct* funct);
void ListSet(ScriptArgs* args, Funct* funct);
void ListInsert(ScriptArgs* args, Funct* funct);
void ListRemove(ScriptArgs* args, Funct* funct);
void ListCount(ScriptArgs* args, Funct* funct);

using BaseContainerListClassRegistratorType = NativeClassRegistrator<BaseContainerListClass>;

// The linked "BaseContainerList" class, or null before linking.
Class* LinkedBaseContainerListClass();

extern BaseContainerListClassRegistratorType BaseContainerListClassRegistrator;

}  // namespace tsr::API::ContainersAPI
