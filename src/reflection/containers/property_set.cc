/*
 * Stores the set variables as pairs in a sorted array and searches it by variable index. Writes go
 * through FindOrMakeValue, where InsertPosition gives both the match and the place for a new pair.
 * The code relies on two rules: pairs stay in ascending order with each index once, and no pair
 * holds a null value. Values are held by raw pointers, so they are destroyed before their pair or
 * the class describing them goes.
 */
#include "reflection/containers/property_set.h"

#include <algorithm>

#include "reflection/containers/base_source.h"
#include "reflection/values/value_compare.h"

namespace tsr {
namespace {

// The first insertion makes room for a few pairs so small sets never grow.
constexpr uint32_t kFirstReservation = 4;

// Position 2 with variable 5 gives 0x20005. Each half has 16 bits, so both numbers must stay below
// 65536.
uint32_t IteratorWord(uint32_t position, uint32_t index) {
  return (position << 16) | (index & 0xFFFF);
}

}  // namespace

PropertySet::PropertySet(BaseClass* set_class, const ResourceName& name)
    : BaseContainer(set_class), values_(TPSAllocatorPolicy<BaseContainer>(this)) {
  SetResourceName(name);
}

PropertySet::~PropertySet() {
  ClearAllValues();
  values_.FreeStorage();
}

// The set takes over `value`. The caller passes the position from InsertPosition for an index not
// yet present; any other place would break the search.
void PropertySet::InsertValueAt(uint32_t position, uint32_t index, void* value) {
  values_.InsertAt(position, ValueSet::Item{index, value});
}

void PropertySet::ReserveValues(uint32_t capacity) {
  values_.Reallocate(std::max(capacity, values_.Count()));
}

uint64_t PropertySet::GetMemorySize() const {
  return sizeof(PropertySet) + uint64_t{16} * values_.Count();
}

void PropertySet::SetClass(BaseClass* set_class) {
  if (set_class == GetClass()) return;
  ClearAllValues();
  AdoptClass(set_class);
}

void PropertySet::SetClassKeepValues(BaseClass* set_class) {
  // Values the new class no longer declares go while the old one describes them.
  uint32_t count = set_class ? set_class->GetVariableCount() : 0;
  // Sorted order puts the highest index last, so the loop can stop at the first pair that stays:
  // with pairs 1, 4, 7 and 5 variables, 7 goes and 4 ends it. A null class counts as 0 variables
  // and empties the set.
  while (!values_.IsEmpty() && values_[values_.Count() - 1].first >= count) {
    ClearValue(values_[values_.Count() - 1].first);
  }
  AdoptClass(set_class);
}

void PropertySet::CopyValuesFrom(const BaseContainer& source) {
  // Clearing would destroy the very values to be copied.
  if (&source == this) return;
  ClearAllValues();
  ContainerIterator iterator;
  for (source.FirstSetValue(iterator); iterator.word != ContainerIterator::kNoValue;
       source.NextSetValue(iterator.word)) {
    uint32_t index = iterator.VariableIndex();
    // A value this class cannot describe could never be read or destroyed
    // by its own type, so it is left out.
    if (!DeclaresIndex(index) ||
        GetClass()->GetVariable(index).type != source.GetClass()->GetVariable(index).type) {
      continue;
    }
    void* copy = CopyValue(source.GetClass(), index, source.FindValueInherited(index));
    if (copy == nullptr) continue;
    // The position is searched anew for each value, so the source need not list its variables in
    // ascending order.
    uint32_t position = values_.InsertPosition(index);
    if (position < values_.Count() && values_[position].first == index) {
      DestroyValue(index, copy);  // a source kind that lists an index twice
      continue;
    }
    InsertValueAt(position, index, copy);
  }
}

void PropertySet::SetValueFromText(uint32_t index, const char* text) {
  AssignValueFromText(index, FindOrMakeValue(index), text);
}

const void* PropertySet::FindOwnValue(uint32_t index) const {
  uint32_t slot = FindValueSlot(index);
  return slot == kNoSlot ? nullptr : values_[slot].second;
}

bool PropertySet::IsSet(uint32_t index) const {
  if (IsSetHere(index)) return true;
  return GetAncestor() != nullptr && GetAncestor()->IsSet(index);
}

bool PropertySet::DiffersFromAncestor(uint32_t index) const {
  return ValueDiffersFromAncestor(*this, index, /*default_for_last=*/false);
}

bool PropertySet::OverridesAncestorValue(uint32_t index) const {
  return ValueOverridesAncestor(*this, index);
}

void PropertySet::ClearValue(uint32_t index) {
  uint32_t slot = FindValueSlot(index);
  if (slot == kNoSlot) return;
  DestroyValue(index, values_[slot].second);
  values_.RemoveAt(slot);
}

void PropertySet::ClearAllValues() {
  for (const ValueSet::Item& pair : values_) DestroyValue(pair.first, pair.second);
  values_.Clear();
}

void PropertySet::FirstSetValue(ContainerIterator& iterator) const {
  iterator.container = const_cast<PropertySet*>(this);
  iterator.word =
      values_.IsEmpty() ? ContainerIterator::kNoValue : IteratorWord(0, values_[0].first);
}

void PropertySet::NextSetValue(uint32_t& word) const {
  if (word == ContainerIterator::kNoValue) return;
  // The position comes from the word and the index from the pair found there, so the set must not
  // gain or lose pairs during the walk.
  uint32_t position = (word >> 16) + 1;
  word = position < values_.Count() ? IteratorWord(position, values_[position].first)
                                    : ContainerIterator::kNoValue;
}

const void* PropertySet::FindGetterValue(uint32_t index) const {
  // The whole chain: an ancestor of a shorter class is passed over.
  for (const BaseContainer* c = this; c != nullptr; c = c->GetAncestor()) {
    if (const void* value = c->FindOwnValue(index)) return value;
  }
  return nullptr;
}

void* PropertySet::WritableStorage(uint32_t index) {
  if (values_.Capacity() == 0) {
    // A class with 2 variables reserves 2 pairs, one with 50 reserves 4.
    values_.Reserve(std::min(GetClass()->GetVariableCount(), kFirstReservation));
  }
  return FindOrMakeValue(index);
}

void* PropertySet::FindOrMakeValue(uint32_t index) {
  uint32_t position = values_.InsertPosition(index);
  if (position < values_.Count() && values_[position].first == index) {
    // This points to the value's storage, not into the array, so it stays valid when later
    // insertions move the pairs.
    return values_[position].second;
  }
  // A type without storage that the class does not make gets no pair, so a
  // pair's value is never null.
  void* value = AllocateValue(index);
  if (value != nullptr) InsertValueAt(position, index, value);
  return value;
}

BaseSource* GetObjectVariableAsSource(const PropertySet& set, const char* name) {
  uint32_t index = set.GetClass()->FindVariable(name);
  if (index == BaseClass::kNotFound) return nullptr;
  if (set.GetClass()->GetVariable(index).type != VariableType::kObject) return nullptr;
  // The object may be an inherited one, so changes made through it can reach an ancestor's object.
  return ItemCast<BaseSource>(set.GetObject(index));
}

}  // namespace tsr
