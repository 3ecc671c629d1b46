#pragma once
// PropertySet: the container kind that stores only the variables that are
// set, as (variable index, value) pairs sorted by index and found by halving.
// Unlike BaseSource, its getters follow the whole ancestor chain.

#include <cstdint>

#include "reflection/containers/base_container.h"
#include "system/containers/array_policies.h"
#include "system/containers/generic_set.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseSource;

class PropertySet : public BaseContainer {
  TSR_TYPED_ITEM(PropertySet, BaseContainer);

 public:
  using ValueSet = GenericSet<uint32_t, void*, CompareGreater, TPSAllocatorPolicy<BaseContainer>>;
  static constexpr uint32_t kNoSlot = ValueSet::kNotFound;

  explicit PropertySet(BaseClass* set_class, const ResourceName& name = ResourceName());
  ~PropertySet() override;

  // Position of the pair of the variable, or kNoSlot.
  uint32_t FindValueSlot(uint32_t index) const { return values_.Find(index); }
  void InsertValueAt(uint32_t position, uint32_t index, void* value);
  // Moves the pairs to an array of exactly `capacity` pairs, never fewer
  // than the pairs held.
  void ReserveValues(uint32_t capacity);
  const ValueSet& GetValues() const { return values_; }

  uint64_t GetMemorySize() const override;
  void SetClass(BaseClass* set_class) override;
  // Drops the values of variables the new class does not declare.
  void SetClassKeepValues(BaseClass* set_class) override;
  void ResetValues() override { ClearAllValues(); }
  // Keeps this container's class; copies the source's own values of the
  // variables this class declares with the same type.
  void CopyValuesFrom(const BaseContainer& source) override;
  void SetValueFromText(uint32_t index, const char* text) override;
  const void* FindOwnValue(uint32_t index) const override;
  bool IsEmpty() const override { return values_.IsEmpty(); }
  bool IsSet(uint32_t index) const override;
  bool IsSetHere(uint32_t index) const override { return FindValueSlot(index) != kNoSlot; }
  bool DiffersFromAncestor(uint32_t index) const override;
  bool OverridesAncestorValue(uint32_t index) const override;
  void ClearValue(uint32_t index) override;
  // Destroys every value and empties the set; the pair array stays.
  void ClearAllValues() override;
  // The word holds the pair position in its upper 16 bits.
  void FirstSetValue(ContainerIterator& iterator) const override;
  void NextSetValue(uint32_t& word) const override;

 protected:
  const void* FindGetterValue(uint32_t index) const override;
  void* WritableStorage(uint32_t index) override;

 private:
  // The pair of the variable, made with new storage when missing.
  void* FindOrMakeValue(uint32_t index);

  ValueSet values_;
};

// The effective object of the named OBJECT variable when it is a BaseSource;
// null for an unknown name, another type, or another kind of object.
BaseSource* GetObjectVariableAsSource(const PropertySet& set, const char* name);

}  // namespace tsr
