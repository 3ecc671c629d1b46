/*
 * Implements the list object through which script walks or edits the object array of a container
 * variable. A script call enters a List function, which recovers the list from argument 0 and
 * calls a virtual method; the read-only view inherits refusals for the editing methods, while the
 * editable one changes the borrowed array directly. A list attaches itself to the linked script
 * class on construction and detaches on destruction.
 */
#include "scriptapi/containers/base_container_list.h"

#include <utility>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/containers/base_container_api.h"

namespace tsr::API::ContainersAPI {
namespace {

BaseContainer* AsContainer(SharedItem* item) {
  if (item == nullptr || !item->IsA(BaseContainer::kClassHash)) return nullptr;
  return static_cast<BaseContainer*>(item);
}

// Shared by both views. A missing array, an index past the end, an empty slot and an object that
// is not a container all give null.
BaseContainer* ElementOf(const ContainerObjectArray* items, uint32_t index) {
  if (items == nullptr || index >= items->Count()) return nullptr;
  return AsContainer((*items)[index].Get());
}

BaseContainerList* GetListArg(const ScriptArgs* args) {
  const void* cell = args->values[0];
  if (IsNullArg(cell)) return nullptr;
  Instance* instance = GetObjectArg(cell, args->GetParam(0));
  // A list made by script with new is no BaseContainerList, so dynamic_cast turns it into null
  // where a static_cast would misread it.
  return dynamic_cast<BaseContainerList*>(instance);
}

}  // namespace

BaseContainerList::BaseContainerList() {
  // Before linking there is no class to attach to; the destructor therefore tests GetClass in
  // turn.
  if (Class* type = LinkedBaseContainerListClass()) type->AttachInstance(this);
}

BaseContainerList::~BaseContainerList() {
  if (Class* type = GetClass()) type->DetachInstance(this);
}

BaseContainer* BCObjectPtrConstArray::Get(uint32_t index) const {
  return ElementOf(items, index);
}

BaseContainer* BCObjectPtrArray::Get(uint32_t index) const {
  return ElementOf(items, index);
}

// Replaces an existing slot and does not grow the array. A null container empties the slot.
bool BCObjectPtrArray::Set(uint32_t index, BaseContainer* container) {
  if (items == nullptr || index >= items->Count()) return false;
  (*items)[index].Reset(container);
  return true;
}

// An index inside the array inserts before that element; others append. With 3 elements, 1
// inserts, while 3 and -1 append.
bool BCObjectPtrArray::Insert(BaseContainer* container, int32_t index) {
  if (items == nullptr) return false;
  ObjectRef item(container);
  if (index >= 0 && static_cast<uint32_t>(index) < items->Count()) {
    items->InsertPtrAt(static_cast<uint32_t>(index), std::move(item));
  } else {
    items->Push(std::move(item));
  }
  return true;
}

// Removes each match without keeping the order. Removing A from [A, B, A, C] moves C to the front,
// giving [C, B, A], then drops the last A, leaving [C, B].
bool BCObjectPtrArray::Remove(BaseContainer* container) {
  if (items == nullptr) return false;
  bool removed = false;
  uint32_t i = 0;
  while (i < items->Count()) {
    if ((*items)[i].Get() != container) {
      ++i;
      continue;
    }
    // The last element fills the hole; the same slot is looked at again.
    if (i + 1 < items->Count()) (*items)[i] = std::move(items->Back());
    items->PopBack();
    removed = true;
  }
  return removed;
}

void ListGet(ScriptArgs* args, Funct* funct) {
  BaseContainerList* list = GetListArg(args);
  SetNativeHandleResult(funct->result, list != nullptr
                                           ? list->Get(static_cast<uint32_t>(GetIntArg(args, 1)))
                                           : nullptr);
}

void ListSet(ScriptArgs* args, Funct* funct) {
  BaseContainerList* list = GetListArg(args);
  const bool done = list != nullptr &&
                    list->Set(static_cast<uint32_t>(GetIntArg(args, 1)), GetContainerArg(args, 2));
  SetBoolResult(funct->result, done);
}

void ListInsert(ScriptArgs* args, Funct* funct) {
  BaseContainerList* list = GetListArg(args);
  // The container comes before the index here, the reverse of ListSet.
  const bool done = list != nullptr && list->Insert(GetContainerArg(args, 1), GetIntArg(args, 2));
  SetBoolResult(funct->result, done);
}

void ListRemove(ScriptArgs* args, Funct* funct) {
  BaseContainerList* list = GetListArg(args);
  SetBoolResult(funct->result, list != nullptr && list->Remove(GetContainerArg(args, 1)));
}

void ListCount(ScriptArgs* args, Funct* funct) {
  BaseContainerList* list = GetListArg(args);
  SetIntResult(funct->result, list != nullptr ? static_cast<int32_t>(list->Count()) : 0);
}

namespace {

const ClassNative kBaseContainerListNatives[] = {
    StaticNative("Get", ListGet),       StaticNative("Set", ListSet),
    StaticNative("Insert", ListInsert), StaticNative("Remove", ListRemove),
    StaticNative("Count", ListCount),
};

}  // namespace

BaseContainerListClassRegistratorType BaseContainerListClassRegistrator("BaseContainerList",
                                                                        kBaseContainerListNatives);

Class* LinkedBaseContainerListClass() {
  return BaseContainerListClassRegistrator.linked_class();
}

}  // namespace tsr::API::ContainersAPI
