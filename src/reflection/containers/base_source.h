#pragma once
// BaseSource: the container kind with one value slot per variable of its
// class, so a variable is read or written by one table access. Values are
// inherited only along the bounded chain of a variable: the walk stops at the
// first ancestor whose class does not declare it.

#include <cstdint>

#include "reflection/containers/base_container.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseSource : public BaseContainer {
  TSR_TYPED_ITEM(BaseSource, BaseContainer);

 public:
  explicit BaseSource(BaseClass* source_class);
  BaseSource(BaseClass* source_class, const ResourceName& name);
  // A source that lives in `arena` (see BaseContainer), its slot table too.
  BaseSource(BaseClass* source_class, const ResourceName& name, ContainerArena* arena);
  ~BaseSource() override;

  // A source named by `text` taken whole as a path without GUID.
  static RefPtr<BaseSource> ConstructFromText(BaseClass* source_class, const char* text);

  uint32_t GetSlotCount() const { return slot_count_; }

  // A new container of the same class and name holding copies of the values
  // set here, with the same ancestor; null when the class makes none.
  RefPtr<BaseContainer> Clone() const;
  // The container this source holds itself for OBJECT variable `index`. An
  // object that is only inherited (or shared with the ancestor) is replaced
  // by a new container of the declared object class that inherits from it.
  // Null for a variable that is not an OBJECT, declares no object class or
  // whose class makes no container.
  BaseContainer* MakeOwnObject(uint32_t index);
  // MakeOwnObject of the first OBJECT variable declared with `object_class`;
  // null when there is none.
  BaseContainer* FindObjectByClass(const BaseClass* object_class);

  uint64_t GetMemorySize() const override;
  void SetClass(BaseClass* source_class) override;
  void SetClassKeepValues(BaseClass* source_class) override;
  void ResetValues() override;
  void CopyValuesFrom(const BaseContainer& source) override;
  void SetValueFromText(uint32_t index, const char* text) override;
  const void* FindOwnValue(uint32_t index) const override;
  // True when the class declares no variables; values are not looked at.
  bool IsEmpty() const override { return slot_count_ == 0; }
  bool IsSet(uint32_t index) const override { return FindValueInherited(index) != nullptr; }
  bool IsSetHere(uint32_t index) const override { return FindOwnValue(index) != nullptr; }
  bool DiffersFromAncestor(uint32_t index) const override;
  bool OverridesAncestorValue(uint32_t index) const override;
  void ClearValue(uint32_t index) override;
  // Destroys every own value; the table stays, every slot reads as not set.
  void ClearAllValues() override;
  void FirstSetValue(ContainerIterator& iterator) const override;
  void NextSetValue(uint32_t& word) const override;

 protected:
  const void* FindGetterValue(uint32_t index) const override { return FindValueInherited(index); }
  void* WritableStorage(uint32_t index) override;

 private:
  // The first non-null slot at or after `index`, else kNoValue.
  uint32_t NextFilledSlot(uint32_t index) const;
  void BuildSlots(uint32_t count);
  void FreeSlots();

  void** slots_ = nullptr;
  uint32_t slot_count_ = 0;
  bool slots_in_arena_ = false;
};

}  // namespace tsr
