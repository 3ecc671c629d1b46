/*
 * Decides whether two value blocks of one type hold the same value, and from that whether a
 * container's value departs from those above it. The type code is turned into a C++ type once, in
 * ValuesEqual, which then picks the element or array comparison at compile time. The two ancestor
 * queries fetch blocks from the container chain and leave the comparing to ValuesEqual; a missing
 * block counts as no difference.
 */
#include "reflection/values/value_compare.h"

#include <type_traits>

#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/containers/generic_array.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Ordered comparison: a NaN on either side never makes a difference.
bool FloatsEqual(const float* a, const float* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // Equality here is not transitive: 1 equals NaN and NaN equals 2, yet 1 differs from 2. 0 and
    // -0 are equal too.
    if (a[i] < b[i] || a[i] > b[i]) return false;
  }
  return true;
}

// One element of each C++ value type. Floats, vectors, colours and matrices
// compare float by float; objects and pointers by identity.
template <uint32_t kFloats, class T>
bool ElementsEqual(const T& a, const T& b) {
  if constexpr (kFloats > 0) {
    // Reads the object as kFloats consecutive floats, so T must hold at least that many, without
    // padding between them.
    return FloatsEqual(reinterpret_cast<const float*>(&a), reinterpret_cast<const float*>(&b),
                       kFloats);
  } else if constexpr (std::is_same_v<T, bool>) {
    // As bytes, so that a stored byte other than 0 or 1 still counts.
    return *reinterpret_cast<const uint8_t*>(&a) == *reinterpret_cast<const uint8_t*>(&b);
  } else if constexpr (std::is_same_v<T, DynStringBase>) {
    return StringEquals(a, b);
  } else if constexpr (std::is_same_v<T, ResourceName>) {
    return ResourceName::Compare(a, b) == 0;
  } else if constexpr (std::is_same_v<T, ObjectRef>) {
    return a.Get() == b.Get();
  } else {
    return a == b;  // integers, flags, pointers
  }
}

template <uint32_t kFloats, class T>
bool ArraysEqual(const GenericArray<T>& left, const GenericArray<T>& right) {
  // Must come before the loop, which indexes both arrays by the left count.
  if (left.Count() != right.Count()) return false;
  for (uint32_t i = 0; i < left.Count(); ++i) {
    if (!ElementsEqual<kFloats>(left[i], right[i])) return false;
  }
  return true;
}

}  // namespace

bool StringEquals(const DynStringBase& a, const DynStringBase& b) {
  const char* left = a.data() ? a.data() : "";
  const char* right = b.data() ? b.data() : "";
  // Strings that share one text are settled by the pointer test without reading characters.
  return left == right || StrCmp(left, right) == 0;
}

bool ValuesEqual(VariableType type, const void* a, const void* b) {
  // Neither block is read for such types, so both may be null.
  if (!HasBuiltInStorage(type)) return true;
  return VisitStoredType(type, [&](auto row) {
    using Row = decltype(row);
    using Value = typename Row::Type;
    const Value& left = *static_cast<const Value*>(a);
    const Value& right = *static_cast<const Value*>(b);
    if constexpr (Row::kIsArray) {
      return ArraysEqual<Row::kRules.floats>(left, right);
    } else {
      return ElementsEqual<Row::kRules.floats>(left, right);
    }
  });
}

bool ValueDiffersFromAncestor(const BaseContainer& container, uint32_t index,
                              bool default_for_last) {
  if (container.GetAncestor() == nullptr) return false;
  const void* seen = container.FindValueInherited(index);
  if (seen == nullptr) return false;
  const VariableDecl& decl = container.GetClass()->GetVariable(index);
  // Every ancestor is compared, also above one whose class is too short.
  for (const BaseContainer* a = container.GetAncestor(); a != nullptr; a = a->GetAncestor()) {
    const void* other = a->FindOwnValue(index);
    // With neither parent nor root holding a value, the parent is skipped and only the root is
    // compared, through the default.
    if (other == nullptr && default_for_last && a->GetAncestor() == nullptr) {
      other = decl.default_value;
    }
    if (other != nullptr && !ValuesEqual(decl.type, seen, other)) return true;
  }
  return false;
}

bool ValueOverridesAncestor(const BaseContainer& container, uint32_t index) {
  const BaseContainer* ancestor = container.GetAncestor();
  if (ancestor == nullptr) return false;
  const void* seen = container.FindValueInherited(index);
  const void* other = ancestor->FindOwnValue(index);
  // One shared block cannot differ from itself. A parent without its own value ends the search: a
  // grandparent's value is not consulted here.
  if (seen == nullptr || other == nullptr || seen == other) return false;
  return !ValuesEqual(container.GetClass()->GetVariable(index).type, seen, other);
}

}  // namespace tsr
