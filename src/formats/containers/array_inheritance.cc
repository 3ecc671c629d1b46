/*
 * Works on array values that a container shares with the containers above it in its ancestor
 * chain. It copies an ancestor's array, counts how many leading elements of an array are
 * inherited, and ties an object in an object array to the object of the same name further up.
 * Element types are resolved through VisitStoredType, which passes the type as a compile-time
 * constant to one generic function. The value that counts is the one held by the nearest container
 * for which IsSetHere is true.
 */
#include "formats/containers/array_inheritance.h"

#include "reflection/containers/base_container.h"
#include "reflection/values/value_compare.h"
#include "reflection/variables/variable_type_traits.h"

namespace tsr {

// Zero for a null pointer and for types that are not arrays.
uint32_t ElementCount(const void* array_value, VariableType type) {
  if (array_value == nullptr) return 0;
  uint32_t count = 0;
  VisitStoredType(type, [&](auto row) {
    using Row = decltype(row);
    // Must be decided at compile time, since the lambda is instantiated for single values too.
    if constexpr (Row::kIsArray) {
      count = static_cast<const typename Row::Type*>(array_value)->Count();
    }
  });
  return count;
}

void CopyInheritedArray(BaseContainer* container, const BaseContainer* ancestor,
                        const VariableDecl& decl) {
  // The run-time check leaves early; the constexpr one below keeps GetArray from being
  // instantiated for types that cannot be inherited.
  if (!IsInheritableArrayType(decl.type)) return;
  const uint32_t index = decl.index;
  VisitStoredType(decl.type, [&](auto row) {
    constexpr VariableType kType = decltype(row)::kCode;
    if constexpr (IsInheritableArrayType(kType)) {
      const auto* source = ancestor->GetArray<kType>(index);
      auto* target = container->GetWritableArray<kType>(index);
      // A missing array on either side leaves the target as it is.
      if (source == nullptr || target == nullptr || source == target) return;
      *target = *source;
    }
  });
}

namespace {

// The nearest container above `container` that holds the variable itself.
const BaseContainer* NearestAncestorSetting(const BaseContainer* container, uint32_t index) {
  // Starts above the container, so its own value is not taken for an inherited one.
  const BaseContainer* ancestor = container->GetAncestor();
  while (ancestor != nullptr && !ancestor->IsSetHere(index)) ancestor = ancestor->GetAncestor();
  return ancestor;
}

}  // namespace

// All or nothing: with 1,2 inherited, an own array 1,2,3 gives 2, but 1,5,3 gives 0.
uint32_t InheritedPrefixCount(const BaseContainer* container, const VariableDecl& decl) {
  if (!IsInheritableArrayType(decl.type)) return 0;
  const uint32_t index = decl.index;
  const BaseContainer* ancestor = NearestAncestorSetting(container, index);
  if (ancestor == nullptr) return 0;
  uint32_t prefix = 0;
  VisitStoredType(decl.type, [&](auto row) {
    constexpr VariableType kType = decltype(row)::kCode;
    if constexpr (IsInheritableArrayType(kType)) {
      const auto* inherited = ancestor->GetArray<kType>(index);
      const auto* own = container->GetArray<kType>(index);
      if (inherited == nullptr || own == nullptr) return;
      const uint32_t count = inherited->Count();
      if (count == 0 || own->Count() < count) return;
      for (uint32_t i = 0; i < count; ++i) {
        // Leaves only the lambda, with `prefix` still zero.
        if (!ValuesEqual(ElementType(kType), &(*own)[i], &(*inherited)[i])) return;
      }
      prefix = count;
    }
  });
  return prefix;
}

bool LinkArrayElementAncestor(BaseContainer* element, const ResourceName& name,
                              BaseContainer* start, uint32_t index) {
  // Unlike the search above, this one begins with `start` itself.
  BaseContainer* holder = start;
  while (holder != nullptr && !holder->IsSetHere(index)) holder = holder->GetAncestor();
  if (holder == nullptr) return false;
  const auto* objects = holder->GetArray<VariableType::kObjectArray>(index);
  if (objects == nullptr) return false;
  for (const RefPtr<SharedItem>& item : *objects) {
    BaseContainer* candidate = ItemCast<BaseContainer>(item.Get());
    if (candidate == nullptr || ResourceName::Compare(candidate->GetName(), name) != 0) continue;
    // An existing ancestor is kept, and an element cannot become its own ancestor. Either case
    // ends the search without trying later items of the same name.
    if (element->GetAncestor() != nullptr || candidate == element) return false;
    SetAncestor(element, candidate);
    return true;
  }
  return false;
}

}  // namespace tsr
