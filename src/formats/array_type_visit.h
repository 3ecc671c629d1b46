#pragma once
// Calls a generic function with the VariableType of an array value as a
// compile-time constant, so code over array values is written once for every
// element type with built-in storage:
//
//   VisitStoredArrayType(decl.type, [&](auto type) {
//     auto* array = container->GetWritableArray<decltype(type)::value>(index);
//     ...
//   });

#include <type_traits>

#include "reflection/variable_type.h"

namespace tsr {

template <VariableType kType>
using ArrayTypeConstant = std::integral_constant<VariableType, kType>;

// False, without a call, for single values and arrays without storage.
template <class Visitor>
bool VisitStoredArrayType(VariableType type, Visitor&& visit) {
  switch (type) {
#define TSR_VISIT_ARRAY(kType)                        \
  case VariableType::kType:                           \
    visit(ArrayTypeConstant<VariableType::kType>{}); \
    return true;
    TSR_VISIT_ARRAY(kScalarArray)
    TSR_VISIT_ARRAY(kVector2Array)
    TSR_VISIT_ARRAY(kVector3Array)
    TSR_VISIT_ARRAY(kVector4Array)
    TSR_VISIT_ARRAY(kMatrixArray)
    TSR_VISIT_ARRAY(kColorArray)
    TSR_VISIT_ARRAY(kIntegerArray)
    TSR_VISIT_ARRAY(kBooleanArray)
    TSR_VISIT_ARRAY(kStringArray)
    TSR_VISIT_ARRAY(kPointerArray)
    TSR_VISIT_ARRAY(kFlagsArray)
    TSR_VISIT_ARRAY(kObjectArray)
    TSR_VISIT_ARRAY(kResourceNameArray)
#undef TSR_VISIT_ARRAY
    default:
      return false;
  }
}

// The array types whose elements the "+" form copies and compares: those
// with a text and binary form (not matrices, pointers, flags or objects).
constexpr bool IsInheritableArrayType(VariableType type) {
  switch (type) {
    case VariableType::kScalarArray:
    case VariableType::kVector2Array:
    case VariableType::kVector3Array:
    case VariableType::kVector4Array:
    case VariableType::kColorArray:
    case VariableType::kIntegerArray:
    case VariableType::kBooleanArray:
    case VariableType::kStringArray:
    case VariableType::kResourceNameArray:
      return true;
    default:
      return false;
  }
}

// Whether the elements of an array of `element` are read as values: not for
// the types without an element form (matrix34, texture, pointer, flags) nor
// for objects, which are read as objects.
constexpr bool HasElementValues(VariableType element) {
  switch (element) {
    case VariableType::kMatrix34:
    case VariableType::kTexture:
    case VariableType::kPointer:
    case VariableType::kFlags:
    case VariableType::kObject:
      return false;
    default:
      return true;
  }
}

}  // namespace tsr
