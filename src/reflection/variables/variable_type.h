#pragma once
// The type code of a reflected variable and the value block each code stands
// for. Codes 1 to 15 are single values; 0x80 | t is an array of t held as a
// GenericArray {items, u32 capacity, u32 count} on the engine heap.
//
//   code  value                             storage  alignment
//   1     float                             4        4
//   2-4   2, 3 or 4 floats                  8-16     4
//   5     4x4 matrix, 16 floats             64       4
//   7     colour, 4 floats r g b a          16       4
//   8     int32                             4        4
//   10    bool, one byte 0 or 1             1        1
//   11    DynStringBase                     8        8
//   12    pointer-sized word, not owned     8        8
//   13    uint32 bit mask                   4        4
//   14    counted reference to a container  8        8
//   15    counted reference to a name       8        8
//   0x80|t  array of t (not 6 or 9)         16       8
//
// MATRIX34 (6), TEXTURE (9) and their arrays have no storage of their own:
// the class descriptor's custom-value operations hold them. The C++ type and
// the rules of each code are in variable_type_traits.h.

#include <cstdint>

namespace tsr {

enum class VariableType : uint32_t {
  kNull = 0,
  kScalar = 1,
  kVector2 = 2,
  kVector3 = 3,
  kVector4 = 4,
  kMatrix = 5,
  kMatrix34 = 6,
  kColor = 7,
  kInteger = 8,
  kTexture = 9,
  kBoolean = 10,
  kString = 11,
  kPointer = 12,
  kFlags = 13,
  kObject = 14,
  kResourceName = 15,
  kArray = 0x80,
  kScalarArray = 0x81,
  kVector2Array = 0x82,
  kVector3Array = 0x83,
  kVector4Array = 0x84,
  kMatrixArray = 0x85,
  kMatrix34Array = 0x86,
  kColorArray = 0x87,
  kIntegerArray = 0x88,
  kTextureArray = 0x89,
  kBooleanArray = 0x8A,
  kStringArray = 0x8B,
  kPointerArray = 0x8C,
  kFlagsArray = 0x8D,
  kObjectArray = 0x8E,
  kResourceNameArray = 0x8F,
};

inline constexpr uint32_t kVariableArrayBit = 0x80;

constexpr uint32_t TypeCode(VariableType type) {
  return static_cast<uint32_t>(type);
}
constexpr bool IsArrayType(VariableType type) {
  return (TypeCode(type) & kVariableArrayBit) != 0;
}
// The element type of an array code; a single-value code comes back unchanged.
constexpr VariableType ElementType(VariableType type) {
  return static_cast<VariableType>(TypeCode(type) & 0x7F);
}
constexpr VariableType ArrayOf(VariableType element) {
  return static_cast<VariableType>(kVariableArrayBit | TypeCode(element));
}

}  // namespace tsr
