#pragma once
// What each VariableType is, in one table: the C++ type of one element, its
// storage, and the rules by which values and arrays of it are written as text
// and in TBIN and read back. Every rule that differs from type to type is a
// column here; code over values reads the column, or calls VisitStoredType to
// get the row of a runtime type as a compile-time value and overloads on its
// C++ type:
//
//   VisitStoredType(decl.type, [&](auto row) {
//     using Value = typename decltype(row)::Type;   // e.g. GenericArray<float>
//     ...
//   });

#include <cstdint>
#include <type_traits>
#include <utility>

#include "reflection/variables/variable_type.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

// The value an OBJECT variable holds: a counted reference, null allowed.
using ObjectRef = RefPtr<SharedItem>;

// The rules of one element type; arrays of it follow its row.
struct ElementTypeRules {
  uint8_t size;       // bytes of one element; 0 without built-in storage
  uint8_t alignment;  // what a single value's block asks of its allocator
  uint8_t floats;     // floats the element is made of (SCALAR 1, VECTOR3 3, MATRIX 16)
  // A single value has a text and a TBIN value form (a word of its own).
  bool value_text;
  // Arrays of it have the comma-separated text of declaration defaults.
  bool array_text;
  // The writers write the elements of its arrays, and the "+" form copies
  // and compares them.
  bool element_form;
  // The readers meet an array of it with "Unsupported type": its elements
  // have no form at all (object elements are objects, not unsupported).
  bool elements_unsupported;
};

// One row per element code. Type is void for codes without built-in storage.
template <VariableType kElement>
struct ElementTypeRow;

// clang-format off
#define TSR_ELEMENT_ROWS(ROW)                                                   \
  /*  code           C++ type       size align floats text  array  elements unsupported */ \
  ROW(kNull,         void,          0,   0,    0,     false, false, false,   false)       \
  ROW(kScalar,       float,         4,   4,    1,     true,  true,  true,    false)       \
  ROW(kVector2,      Vector2,       8,   4,    2,     true,  true,  true,    false)       \
  ROW(kVector3,      Vector3,       12,  4,    3,     true,  true,  true,    false)       \
  ROW(kVector4,      Vector4,       16,  4,    4,     true,  true,  true,    false)       \
  ROW(kMatrix,       Matrix44,      64,  4,    16,    false, false, false,   false)       \
  ROW(kMatrix34,     void,          0,   0,    0,     false, false, false,   true)        \
  ROW(kColor,        Vector4,       16,  4,    4,     true,  false, true,    false)       \
  ROW(kInteger,      int32_t,       4,   4,    0,     true,  true,  true,    false)       \
  ROW(kTexture,      void,          0,   0,    0,     false, false, false,   true)        \
  ROW(kBoolean,      bool,          1,   1,    0,     true,  false, true,    false)       \
  ROW(kString,       DynStringBase, 8,   8,    0,     true,  true,  true,    false)       \
  ROW(kPointer,      void*,         8,   8,    0,     false, false, false,   true)        \
  ROW(kFlags,        uint32_t,      4,   4,    0,     true,  false, false,   true)        \
  ROW(kObject,       ObjectRef,     8,   8,    0,     false, false, false,   false)       \
  ROW(kResourceName, ResourceName,  8,   8,    0,     true,  true,  true,    false)
// clang-format on

#define TSR_ELEMENT_ROW(kCode, CppType, size, alignment, floats, text, array_text, elements, \
                        unsupported)                                                         \
  template <>                                                                                \
  struct ElementTypeRow<VariableType::kCode> {                                               \
    using Type = CppType;                                                                    \
    static constexpr ElementTypeRules kRules = {size,       alignment, floats,     text,     \
                                                array_text, elements,  unsupported};         \
  };
TSR_ELEMENT_ROWS(TSR_ELEMENT_ROW)
#undef TSR_ELEMENT_ROW

namespace variable_type_internal {

template <class T>
constexpr uint32_t SizeOf() {
  if constexpr (std::is_void_v<T>) {
    return 0;
  } else {
    return sizeof(T);
  }
}

#define TSR_CHECK_ELEMENT_ROW(kCode, CppType, size, ...) \
  static_assert(SizeOf<CppType>() == (size), "row size is not the C++ type's size");
TSR_ELEMENT_ROWS(TSR_CHECK_ELEMENT_ROW)
#undef TSR_CHECK_ELEMENT_ROW

inline constexpr uint32_t kElementCodeCount = 16;

template <size_t... kCodes>
constexpr auto MakeRulesTable(std::index_sequence<kCodes...>) {
  struct Table {
    ElementTypeRules rows[sizeof...(kCodes)];
  };
  return Table{{ElementTypeRow<static_cast<VariableType>(kCodes)>::kRules...}};
}

inline constexpr auto kRulesTable = MakeRulesTable(std::make_index_sequence<kElementCodeCount>());
inline constexpr ElementTypeRules kNoRules = {};

}  // namespace variable_type_internal

// The row of any type code: its element's rules for an array, the rules of
// the code itself for a single value; all zero for codes outside the table.
constexpr const ElementTypeRules& ElementRules(VariableType type) {
  const uint32_t element = TypeCode(ElementType(type));
  return element < variable_type_internal::kElementCodeCount
             ? variable_type_internal::kRulesTable.rows[element]
             : variable_type_internal::kNoRules;
}

// The compile-time row of a type code with built-in storage (single value
// or array): Type is the C++ type of its value block.
template <VariableType kType>
struct VariableTypeTraits {
  static constexpr VariableType kCode = kType;
  static constexpr bool kIsArray = IsArrayType(kType);
  static constexpr VariableType kElementType = ElementType(kType);
  static constexpr ElementTypeRules kRules = ElementRules(kType);
  using Element = typename ElementTypeRow<ElementType(kType)>::Type;
  using Type = std::conditional_t<kIsArray, GenericArray<Element>, Element>;
};

// Size in bytes of one element of a single-value type (also an array's
// element); 0 for codes without built-in storage.
constexpr uint32_t ElementStorageSize(VariableType element) {
  return IsArrayType(element) ? 0 : ElementRules(element).size;
}

// Size of the value block of `type`, 0 when the type has no built-in storage.
constexpr uint32_t VariableStorageSize(VariableType type) {
  if (!IsArrayType(type)) return ElementStorageSize(type);
  if (TypeCode(type) > TypeCode(VariableType::kResourceNameArray)) return 0;
  return ElementStorageSize(ElementType(type)) != 0 ? 16 : 0;
}

// Alignment a value block of `type` asks of its allocator; 0 without storage.
constexpr uint32_t VariableStorageAlignment(VariableType type) {
  if (VariableStorageSize(type) == 0) return 0;
  return IsArrayType(type) ? 8 : ElementRules(type).alignment;
}

constexpr bool HasBuiltInStorage(VariableType type) {
  return VariableStorageSize(type) != 0;
}

// The floats one element of `type` is made of; 0 for the other types.
constexpr uint32_t FloatCount(VariableType type) {
  return ElementRules(type).floats;
}

// True for the element types whose arrays have a text form: SCALAR, VECTOR2,
// VECTOR3, VECTOR4, INTEGER, STRING and RESOURCE_NAME.
constexpr bool HasArrayTextForm(VariableType element) {
  return !IsArrayType(element) && ElementRules(element).array_text;
}

// The array types whose elements the writers write and the "+" form copies
// and compares: those with a text and binary element form (not matrices,
// pointers, flags or objects).
constexpr bool IsInheritableArrayType(VariableType type) {
  return IsArrayType(type) && HasBuiltInStorage(type) && ElementRules(type).element_form;
}

// Whether the elements of an array of `element` are read as values: not for
// the types without an element form (matrix34, texture, pointer, flags) nor
// for objects, which are read as objects.
constexpr bool HasElementValues(VariableType element) {
  return !ElementRules(element).elements_unsupported && element != VariableType::kObject;
}

// Calls visit(VariableTypeTraits<kType>{}) with the row of `type` when it has
// built-in storage, and returns its result; a default-made result (nothing for
// void), without a call, for codes without storage.
template <class Visitor>
decltype(auto) VisitStoredType(VariableType type, Visitor&& visit) {
  using Result = decltype(visit(VariableTypeTraits<VariableType::kScalar>{}));
  switch (type) {
#define TSR_VISIT_TYPE(kCode) \
  case VariableType::kCode:   \
    return visit(VariableTypeTraits<VariableType::kCode>{});
#define TSR_VISIT_TYPE_AND_ARRAY(kCode) \
  TSR_VISIT_TYPE(kCode)                 \
  TSR_VISIT_TYPE(kCode##Array)
    TSR_VISIT_TYPE_AND_ARRAY(kScalar)
    TSR_VISIT_TYPE_AND_ARRAY(kVector2)
    TSR_VISIT_TYPE_AND_ARRAY(kVector3)
    TSR_VISIT_TYPE_AND_ARRAY(kVector4)
    TSR_VISIT_TYPE_AND_ARRAY(kMatrix)
    TSR_VISIT_TYPE_AND_ARRAY(kColor)
    TSR_VISIT_TYPE_AND_ARRAY(kInteger)
    TSR_VISIT_TYPE_AND_ARRAY(kBoolean)
    TSR_VISIT_TYPE_AND_ARRAY(kString)
    TSR_VISIT_TYPE_AND_ARRAY(kPointer)
    TSR_VISIT_TYPE_AND_ARRAY(kFlags)
    TSR_VISIT_TYPE_AND_ARRAY(kObject)
    TSR_VISIT_TYPE_AND_ARRAY(kResourceName)
#undef TSR_VISIT_TYPE_AND_ARRAY
#undef TSR_VISIT_TYPE
    default:
      break;
  }
  if constexpr (std::is_void_v<Result>) {
    return;
  } else {
    return Result{};
  }
}

}  // namespace tsr
