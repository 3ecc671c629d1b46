#pragma once
// Variable: one script value and its declaration (parameter, local, member, global, constant or
// attribute). The value lies first, so a Variable is its own value cell: natives called from
// native code get the parameter variables themselves as their argument cells.
//
// A cell is the address of a value: 8 bytes for the inline scalars, text pointers, instance
// pointers and weak trackers, or the element storage of a static array (4-byte ints and floats,
// 8-byte texts and objects).

#include <cstdint>
#include <cstring>

#include "script/types/attribute_list.h"
#include "script/types/script_types.h"

namespace tsr {

union ScriptValue {
  int32_t i;
  uint32_t u;
  float f;
  char* text;  // never null once written: the empty text is the root's emptyString
  void* pointer;
  uint64_t bits;
};

struct Variable {
  ScriptValue value;
  const char* name;
  uint32_t typeWord;
  uint32_t flags;
  ScriptContext* context;
  uint16_t dim1;
  uint16_t dim2;
  // Members (VAR_MEMBER) only: storage offset after the native part in 4-byte units, position in
  // the class's variables (-1 until added) and the member's attributes.
  uint16_t memberSlot;
  int16_t memberIndex;
  AttributeList attributes;

  VarType* GetType() const;
  uint32_t GetTypeKind() const;
  // False unless the type inherits from the class named "array"; then the element type's kind.
  bool GetArrayElementKind(uint32_t* kind) const;

  uint32_t GetElementCount() const { return uint32_t{dim1} * (dim2 != 0 ? dim2 : 1u); }
  bool IsStaticArray() const { return (flags & VAR_STATIC_ARRAY) != 0; }
  // A member whose storage lies in the instance (not static, not storage-less).
  bool HasInstanceStorage() const { return (flags & VAR_STORAGE_MASK) == VAR_MEMBER; }
  // Bytes of instance storage: a static array keeps a pointer to its elements before them.
  uint32_t GetStorageSize() const;

  // Type tests; each answers false for null.
  static bool IsString(const Variable* v);
  static bool IsResourceName(const Variable* v);
  static bool IsBool(const Variable* v);
  static bool IsVector(const Variable* v);
  static bool IsManagedRef(const Variable* v);
  static bool IsWeakManagedRef(const Variable* v);

  // How this variable's cells hold an object: a tracked reference is strong (the instance, one
  // count) or weak (the tracker, one count on it); anything else holds a plain pointer.
  bool IsTrackedRef() const;
  bool IsBuiltinVariable() const;

  // The value rules (what a cell owns is released, reset or freshly filled).
  void ClearValue(void* cell) const;
  void ReleaseReferences(void* cell) const;
  void ResetValue(void* cell) const;
  void InitStorage(void* cell) const;
};

// One script value with its declaration.
struct VariableRef {
  void* cell;
  Variable* variable;
};

// Cells as the value they hold.
inline char*& CellText(void* cell) {
  return *static_cast<char**>(cell);
}
inline void*& CellPointer(void* cell) {
  return *static_cast<void**>(cell);
}
inline float* CellFloats(void* cell) {
  return *static_cast<float**>(cell);
}

}  // namespace tsr
