#pragma once
// One variable declaration of a reflected data class, the named options it
// offers, and the three value operations by type (initialise, copy, destroy)
// that descriptors and containers use to hold values of declared variables.
//
// Declaration texts are interned or static and never released. A declaration
// owns its parsed default value and the block of its option pointers; the
// options themselves are static arrays that end with an entry whose name is
// null or empty.

#include <cstdint>

#include "reflection/variables/variable_type.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/containers/array_policies.h"
#include "system/containers/generic_array.h"

namespace tsr {

class BaseClass;
struct ParmEnumInteger;

// A named option with text value: the name is the value.
struct ParmEnum {
  constexpr ParmEnum() = default;
  constexpr ParmEnum(const char* name, const char* description = nullptr)
      : name(name), description(description) {}
  virtual ~ParmEnum() = default;

  // The integer form of this option, or null for a text option; lets the
  // integer lookups refuse text options instead of reading past them.
  virtual const ParmEnumInteger* AsInteger() const { return nullptr; }

  const char* name = nullptr;
  const char* description = nullptr;
};

// A named option standing for an integer (INTEGER and FLAGS variables).
struct ParmEnumInteger : ParmEnum {
  constexpr ParmEnumInteger() = default;
  constexpr ParmEnumInteger(const char* name, int32_t value, const char* description = nullptr)
      : ParmEnum(name, description), value(value) {}

  const ParmEnumInteger* AsInteger() const override { return this; }

  int32_t value = 0;
};

// The object through which a container places its values. Same interface as
// the blocks of allocator-aware arrays: Allocate(size, alignment), Free(block).
using ValueAllocator = BlockAllocator;

inline constexpr uint8_t kNoCategory = 0xFF;

class VariableDecl {
 public:
  VariableDecl() = default;
  // Copies every field; the default value is deep-copied into a new block and
  // the option pointers into a block of exactly their count.
  VariableDecl(const VariableDecl& other);
  // Takes the other's default value and option array, leaving it without.
  VariableDecl(VariableDecl&& other) noexcept;
  // A copy onto this declaration: the previous default value is released.
  VariableDecl& operator=(const VariableDecl& other);
  VariableDecl& operator=(VariableDecl&& other) noexcept;
  ~VariableDecl() { Destroy(); }

  // Builders. Texts may be null; `options` points at the first entry of a
  // list ending with a null or empty name, or is null.
  void ConstructIntEnum(VariableType type, const char* name, uint8_t decimals,
                        const char* default_text, const char* editor_kind, const char* range_text,
                        const char* description, const ParmEnumInteger* options, uint8_t flags);
  void ConstructTextEnum(VariableType type, const char* name, uint8_t decimals,
                         const char* default_text, const char* editor_kind, const char* range_text,
                         const char* description, const ParmEnum* options, uint8_t flags);

  // Frees the option block and releases the default value.
  void Destroy();
  // Destroys the default value block, if any, and clears the pointer.
  void ReleaseDefaultValue();
  // Type, index, category, decimals, name, default text, a deep copy of the
  // default value and the object class; nothing else.
  void CopyValuePart(const VariableDecl& other);

  // Option lookups, first entry first; null when nothing matches. The integer
  // lookups see only ParmEnumInteger options.
  const ParmEnum* FindEnumByName(const char* text) const;
  const ParmEnumInteger* FindEnumValueByName(const char* text, int32_t* out_value) const;
  const char* FindEnumNameByInt(int32_t key) const;
  const char* FindEnumNameByFloat(float key) const;

  VariableType type = VariableType::kNull;
  uint16_t index = 0;
  uint8_t category = kNoCategory;
  uint8_t decimals = 0;
  const char* name = nullptr;
  const char* default_text = nullptr;
  void* default_value = nullptr;  // owned; a GlobalAllocator block of the type
  BaseClass* object_class = nullptr;
  const char* editor_kind = nullptr;
  const char* range_text = nullptr;
  const char* description = nullptr;
  uint8_t flags = 0;
  uint16_t tag = 0;
  GenericArray<const ParmEnum*> options;

 private:
  void ConstructCommon(VariableType type, const char* name, uint8_t decimals,
                       const char* default_text, const char* editor_kind, const char* range_text,
                       const char* description, uint8_t flags);
  template <typename Option>
  void ConstructWithOptions(VariableType type, const char* name, uint8_t decimals,
                            const char* default_text, const char* editor_kind,
                            const char* range_text, const char* description, const Option* list,
                            uint8_t flags);
  void CopyFieldsFrom(const VariableDecl& other);
};

using VariableDeclArray = GenericArray<VariableDecl>;

// Value operations on a block of VariableStorageSize(type) bytes. Types
// without built-in storage are left to the descriptor: Init and Copy return
// null, Destroy returns false, and none touches the block.
//
// Zeroes (MATRIX: identity; arrays: empty). Null block gives null.
void* InitVariableValue(void* block, VariableType type);
// Copies `source` into the uninitialised `block`: strings get their own text,
// references one more count, arrays a new element block (string elements
// share their texts).
void* CopyVariableValue(void* block, VariableType type, const void* source);
// Releases what the value owns and frees the block through `allocator`, or to
// the GlobalAllocator when it is null.
bool DestroyVariableValue(VariableType type, void* value, ValueAllocator* allocator);

// A new GlobalAllocator block holding a copy of `source`; null without storage.
void* CloneVariableValue(VariableType type, const void* source);

}  // namespace tsr
