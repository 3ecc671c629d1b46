/*
 * Compares variable values held behind untyped pointers and uses the result to tell whether a
 * container's value departs from its ancestors'. ValuesEqual chooses the comparison by
 * VariableType and passes arrays on to ArrayValuesEqual, which chooses again by element type. Both
 * trust the type they are given, so each pointer must lead to storage of exactly that type. The
 * two ancestor checks fetch values by variable index and hand them to ValuesEqual.
 */
#include "reflection/value_compare.h"

#include "reflection/resource_name.h"
#include "reflection/base_container.h"
#include "system/strings/dyn_string.h"
#include "system/containers/generic_array.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Ordered comparison: a NaN on either side never makes a difference.
bool FloatsEqual(const float* a, const float* b, uint32_t count) {
  // Exact comparison without a tolerance. Testing for less or greater instead of != is what lets
  // {1, NaN} equal {1, 5}.
  for (uint32_t i = 0; i < count; ++i) {
    if (a[i] < b[i] || a[i] > b[i]) return false;
  }
  return true;
}

template <class T, class Equal>
bool ArraysEqual(const void* a, const void* b, Equal equal) {
  const auto& left = *static_cast<const GenericArray<T>*>(a);
  const auto& right = *static_cast<const GenericArray<T>*>(b);
  // The counts must match first, since the loop indexes both arrays by the left one's count.
  if (left.Count() != right.Count()) return false;
  for (uint32_t i = 0; i < left.Count(); ++i) {
    if (!equal(left[i], right[i])) return false;
  }
  return true;
}

// Gives GenericArray the right element size, so that indexing steps over whole vectors: N = 3
// means 12 bytes per element.
template <uint32_t N>
struct FloatBlock {
  float v[N];
};

template <uint32_t N>
bool EqualFloatBlockArrays(const void* a, const void* b) {
  return ArraysEqual<FloatBlock<N>>(a, b, [](const FloatBlock<N>& x, const FloatBlock<N>& y) {
    return FloatsEqual(x.v, y.v, N);
  });
}

template <class T>
bool EqualWords(const void* a, const void* b) {
  return ArraysEqual<T>(a, b, [](const T& x, const T& y) { return x == y; });
}

bool EqualStringArrays(const void* a, const void* b) {
  return ArraysEqual<DynStringBase>(a, b, StringEquals);
}

bool EqualResourceNameArrays(const void* a, const void* b) {
  return ArraysEqual<ResourceName>(a, b, [](const ResourceName& x, const ResourceName& y) {
    // Equality follows the ordering in Compare, so names with the same id and index match whatever
    // their paths say.
    return ResourceName::Compare(x, y) == 0;
  });
}

bool ArrayValuesEqual(VariableType element, const void* a, const void* b) {
  switch (element) {
    case VariableType::kScalar:
      return EqualFloatBlockArrays<1>(a, b);
    case VariableType::kVector2:
      return EqualFloatBlockArrays<2>(a, b);
    case VariableType::kVector3:
      return EqualFloatBlockArrays<3>(a, b);
    case VariableType::kVector4:
    case VariableType::kColor:
      return EqualFloatBlockArrays<4>(a, b);
    case VariableType::kMatrix:
      return EqualFloatBlockArrays<16>(a, b);
    case VariableType::kInteger:
    case VariableType::kFlags:
      return EqualWords<uint32_t>(a, b);
    case VariableType::kBoolean:
      return EqualWords<uint8_t>(a, b);
    case VariableType::kString:
      return EqualStringArrays(a, b);
    case VariableType::kPointer:
    case VariableType::kObject:
      return EqualWords<uintptr_t>(a, b);
    case VariableType::kResourceName:
      return EqualResourceNameArrays(a, b);
    // Element types not listed count as equal, so they never report a difference.
    default:
      return true;
  }
}

// Returns 0 for types not made of floats, which ValuesEqual takes as "go on to the other types".
uint32_t FloatCount(VariableType type) {
  switch (type) {
    case VariableType::kScalar:
      return 1;
    case VariableType::kVector2:
      return 2;
    case VariableType::kVector3:
      return 3;
    case VariableType::kVector4:
    case VariableType::kColor:
      return 4;
    case VariableType::kMatrix:
      return 16;
    default:
      return 0;
  }
}

}  // namespace

bool StringEquals(const DynStringBase& a, const DynStringBase& b) {
  // A string without data equals an empty one. Strings that share one text are settled by the
  // pointer test, without reading it.
  const char* left = a.data() ? a.data() : "";
  const char* right = b.data() ? b.data() : "";
  return left == right || StrCmp(left, right) == 0;
}

bool ValuesEqual(VariableType type, const void* a, const void* b) {
  // Types without built-in storage have nothing to read behind the pointers, so this test must
  // come before any cast.
  if (!HasBuiltInStorage(type)) return true;
  if (IsArrayType(type)) return ArrayValuesEqual(ElementType(type), a, b);
  if (uint32_t floats = FloatCount(type)) {
    return FloatsEqual(static_cast<const float*>(a), static_cast<const float*>(b), floats);
  }
  switch (type) {
    case VariableType::kInteger:
    case VariableType::kFlags:
      return *static_cast<const uint32_t*>(a) == *static_cast<const uint32_t*>(b);
    case VariableType::kBoolean:
      return *static_cast<const uint8_t*>(a) == *static_cast<const uint8_t*>(b);
    case VariableType::kString:
      return StringEquals(*static_cast<const DynStringBase*>(a),
                          *static_cast<const DynStringBase*>(b));
    case VariableType::kResourceName:
      return ResourceName::Compare(*static_cast<const ResourceName*>(a),
                                   *static_cast<const ResourceName*>(b)) == 0;
    default:  // pointers and objects: the words themselves
      return *static_cast<const uintptr_t*>(a) == *static_cast<const uintptr_t*>(b);
  }
}

// True when the value seen by the container differs from that of at least one ancestor, not just
// the nearest. With 5 here, 5 in the parent and 3 in the grandparent the result is true. An
// ancestor without a value of its own is skipped.
bool ValueDiffersFromAncestor(const BaseContainer& container, uint32_t index,
                              bool default_for_last) {
  if (container.GetAncestor() == nullptr) return false;
  const void* seen = container.FindValueInherited(index);
  if (seen == nullptr) return false;
  const VariableDecl& decl = container.GetClass()->GetVariable(index);
  // Every ancestor is compared, also above one whose class is too short.
  for (const BaseContainer* a = container.GetAncestor(); a != nullptr; a = a->GetAncestor()) {
    const void* other = a->FindOwnValue(index);
    // Only the last ancestor in the chain can fall back to the declared default, and only when the
    // caller asks for it.
    if (other == nullptr && default_for_last && a->GetAncestor() == nullptr) {
      other = decl.default_value;
    }
    if (other != nullptr && !ValuesEqual(decl.type, seen, other)) return true;
  }
  return false;
}

// Looks at the direct ancestor's own value only. When both pointers are the same, the container is
// merely seeing that ancestor's value, so nothing is overridden. A missing value on either side
// also gives false.
bool ValueOverridesAncestor(const BaseContainer& container, uint32_t index) {
  const BaseContainer* ancestor = container.GetAncestor();
  if (ancestor == nullptr) return false;
  const void* seen = container.FindValueInherited(index);
  const void* other = ancestor->FindOwnValue(index);
  if (seen == nullptr || other == nullptr || seen == other) return false;
  return !ValuesEqual(container.GetClass()->GetVariable(index).type, seen, other);
}

}  // namespace tsr
