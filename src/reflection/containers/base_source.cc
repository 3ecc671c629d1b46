/*
 * Keeps a container's values in a flat table of untyped pointers indexed by variable, where null
 * means not set here. FindOwnValue reads a slot, and WritableStorage makes storage on first use.
 * The pointers carry no type, so the class must still describe the variables when values are
 * destroyed: a class change clears the values it drops first and adopts the new class afterwards.
 * BuildSlots and FreeSlots handle only the table, so values must be cleared or moved before either
 * runs.
 */
#include "reflection/containers/base_source.h"

#include <algorithm>
#include <utility>

#include "reflection/containers/container_arena.h"
#include "reflection/values/value_compare.h"
#include "system/strings/dyn_string.h"

namespace tsr {

BaseSource::BaseSource(BaseClass* source_class) : BaseContainer(source_class) {
  BuildSlots(source_class ? source_class->GetVariableCount() : 0);
}

BaseSource::BaseSource(BaseClass* source_class, const ResourceName& name)
    : BaseSource(source_class) {
  SetResourceName(name);
}

BaseSource::BaseSource(BaseClass* source_class, const ResourceName& name, ContainerArena* arena)
    : BaseContainer(source_class, arena) {
  BuildSlots(source_class ? source_class->GetVariableCount() : 0);
  SetResourceName(name);
}

BaseSource::~BaseSource() {
  // The table is the only record of the values, so they are destroyed before it is released.
  ClearAllValues();
  FreeSlots();
}

RefPtr<BaseSource> BaseSource::ConstructFromText(BaseClass* source_class, const char* text) {
  ResourceName name;
  ResourceNameCreate(name, 0, DynStringBase(text), -1);
  return RefPtr<BaseSource>(new BaseSource(source_class, name));
}

uint64_t BaseSource::GetMemorySize() const {
  return sizeof(BaseSource) + uint64_t{8} * slot_count_;
}

void BaseSource::SetClass(BaseClass* source_class) {
  if (source_class == GetClass()) return;
  // ClearValue does nothing without a class, so adopting a null class first would leave the values
  // undestroyed.
  ClearAllValues();
  AdoptClass(source_class);
  BuildSlots(source_class ? source_class->GetVariableCount() : 0);
}

void BaseSource::SetClassKeepValues(BaseClass* source_class) {
  if (source_class == GetClass()) return;
  uint32_t count = source_class ? source_class->GetVariableCount() : 0;
  if (count != slot_count_) {
    // Values of variables the new class no longer declares are destroyed
    // while the old class still describes them.
    for (uint32_t i = count; i < slot_count_; ++i) ClearValue(i);
    // Shrinking from 5 variables to 3 has just cleared slots 3 and 4 and copies 3 pointers;
    // growing from 3 to 5 copies 3 and leaves two null slots. The values themselves do not move.
    void** slots = new void*[count]();
    std::copy_n(slots_, std::min(count, slot_count_), slots);
    FreeSlots();
    slots_ = slots;
    slot_count_ = count;
    slots_in_arena_ = false;
  }
  AdoptClass(source_class);
}

void BaseSource::ResetValues() {
  ClearAllValues();
  if (GetClass() != nullptr) BuildSlots(GetClass()->GetVariableCount());
}

void BaseSource::CopyValuesFrom(const BaseContainer& source) {
  if (&source == this) return;
  // SetClass returns early for an equal class, so the old values have to go here in any case.
  ResetValues();
  SetClass(source.GetClass());
  ContainerIterator iterator;
  for (source.FirstSetValue(iterator); iterator.word != ContainerIterator::kNoValue;
       source.NextSetValue(iterator.word)) {
    uint32_t index = iterator.VariableIndex();
    // The first value listed for an index wins; storing a second would overwrite the pointer and
    // lose its storage.
    if (index >= slot_count_ || slots_[index] != nullptr) continue;
    slots_[index] = CopyValue(source.GetClass(), index, source.FindValueInherited(index));
  }
}

RefPtr<BaseContainer> BaseSource::Clone() const {
  RefPtr<BaseContainer> copy = GetClass()->CreateContainer(GetName());
  if (!copy) return nullptr;
  copy->CopyValuesFrom(*this);
  SetAncestor(copy.Get(), GetAncestor());
  return copy;
}

BaseContainer* BaseSource::MakeOwnObject(uint32_t index) {
  // Other storage would be misread as an object reference.
  if (GetClass()->GetVariable(index).type != VariableType::kObject) return nullptr;
  BaseContainer* effective = GetObject(index);
  BaseContainer* ancestor = GetAncestor();
  // An ancestor whose class stops before the variable has no object for it.
  BaseContainer* inherited = ancestor != nullptr && index < ancestor->GetClass()->GetVariableCount()
                                 ? ancestor->GetObject(index)
                                 : nullptr;
  // Equal pointers mean the object is inherited or shared, and changing it would change the
  // ancestor's too.
  if (effective != nullptr && effective != inherited) return effective;

  BaseClass* object_class = GetClass()->GetVariable(index).object_class;
  if (object_class == nullptr) return nullptr;
  RefPtr<BaseContainer> created = object_class->CreateContainer(ResourceName());
  if (!created) return nullptr;
  if (inherited != nullptr) {
    SetAncestor(created.Get(), inherited);
    LinkNestedAncestors(created.Get());
  }
  // Storage is made only after the object exists, so a failed creation leaves the variable as it
  // was.
  RefPtr<SharedItem>* slot = GetWritableValue<VariableType::kObject>(index);
  if (slot == nullptr) return nullptr;
  *slot = RefPtr<SharedItem>(created.Get());
  return created.Get();
}

// Compares class pointers for identity, so a variable declared with a derived class does not
// match. The first match decides, even when MakeOwnObject then returns null.
BaseContainer* BaseSource::FindObjectByClass(const BaseClass* object_class) {
  const BaseClass* own_class = GetClass();
  for (uint32_t i = 0; i < own_class->GetVariableCount(); ++i) {
    const VariableDecl& decl = own_class->GetVariable(i);
    // Object arrays name an element class too, but hold no single object.
    if (decl.type == VariableType::kObject && decl.object_class == object_class) {
      return MakeOwnObject(i);
    }
  }
  return nullptr;
}

void BaseSource::SetValueFromText(uint32_t index, const char* text) {
  AssignValueFromText(index, WritableStorage(index), text);
}

const void* BaseSource::FindOwnValue(uint32_t index) const {
  return index < slot_count_ ? slots_[index] : nullptr;
}

bool BaseSource::DiffersFromAncestor(uint32_t index) const {
  return ValueDiffersFromAncestor(*this, index, /*default_for_last=*/true);
}

bool BaseSource::OverridesAncestorValue(uint32_t index) const {
  return ValueOverridesAncestor(*this, index);
}

void BaseSource::ClearValue(uint32_t index) {
  if (GetClass() == nullptr || index >= slot_count_ || slots_[index] == nullptr) return;
  // The slot is emptied before the destruction, so it already reads as not set while DestroyValue
  // runs.
  DestroyValue(index, std::exchange(slots_[index], nullptr));
}

void BaseSource::ClearAllValues() {
  for (uint32_t i = 0; i < slot_count_; ++i) ClearValue(i);
}

void BaseSource::FirstSetValue(ContainerIterator& iterator) const {
  iterator.container = const_cast<BaseSource*>(this);
  // The word is the slot index itself: with slots 1 and 4 filled, the walk gives 1, 4, then
  // kNoValue.
  iterator.word = NextFilledSlot(0);
}

void BaseSource::NextSetValue(uint32_t& word) const {
  if (word != ContainerIterator::kNoValue) word = NextFilledSlot(word + 1);
}

void* BaseSource::WritableStorage(uint32_t index) {
  if (index >= slot_count_) return nullptr;
  if (slots_[index] == nullptr) slots_[index] = AllocateValue(index);
  return slots_[index];
}

uint32_t BaseSource::NextFilledSlot(uint32_t index) const {
  for (uint32_t i = index; i < slot_count_; ++i) {
    if (slots_[i] != nullptr) return i;
  }
  return ContainerIterator::kNoValue;
}

void BaseSource::BuildSlots(uint32_t count) {
  FreeSlots();
  ContainerArena* arena = GetArena();
  // A closed arena is passed over: its blocks would not match the delete[] in FreeSlots.
  if (arena != nullptr && arena->IsOpen()) {
    slots_ = static_cast<void**>(arena->Allocate(uint64_t{count} * sizeof(void*), alignof(void*)));
    // Allocate hands out the block without clearing it, and a stray non-null slot would be taken
    // for a value.
    std::fill_n(slots_, count, nullptr);
    slots_in_arena_ = true;
  } else {
    slots_ = new void*[count]();
    slots_in_arena_ = false;
  }
  slot_count_ = count;
}

void BaseSource::FreeSlots() {
  void** slots = std::exchange(slots_, nullptr);
  // A table in the arena goes back with it.
  if (!slots_in_arena_) delete[] slots;
  slots_in_arena_ = false;
  slot_count_ = 0;
}

}  // namespace tsr
