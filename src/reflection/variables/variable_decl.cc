/*
 * Creates, copies and destroys value blocks whose C++ type is known only as a run-time code, and
 * manages the declarations that own such a block as their default. VisitStoredType turns the code
 * into a C++ type, clone builds on copy, and a declaration's copies and releases build on clone
 * and destroy. Since type selects the destructor of default_value, the old default has to be
 * released before type is overwritten, and a new one is cloned only afterwards.
 */
#include "reflection/variables/variable_decl.h"

#include <new>
#include <utility>

#include "system/containers/string_hash_map.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// The diagonal of a 4x4 matrix sits at indices 0, 5, 10 and 15, the multiples of 5, so the result
// is the same for row or column order.
void SetIdentity(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace

void* InitVariableValue(void* block, VariableType type) {
  if (block == nullptr) return nullptr;
  // The empty parentheses value-initialise, which zeroes floats, integers and pointers; without
  // them the block would keep indeterminate contents. A code without storage skips the visitor and
  // yields false.
  bool handled = VisitStoredType(type, [&](auto row) {
    ::new (block) typename decltype(row)::Type();
    return true;
  });
  if (!handled) return nullptr;
  // Only the single matrix becomes identity; a kMatrixArray block stays an empty array.
  if (type == VariableType::kMatrix) SetIdentity(static_cast<float*>(block));
  return block;
}

// When block is not null, source must point to a live value of the same type, as it is
// dereferenced unchecked.
void* CopyVariableValue(void* block, VariableType type, const void* source) {
  if (block == nullptr) return nullptr;
  if (type == VariableType::kString) {
    // A text of its own, so writers of the copy never touch the source's block.
    return ::new (block) DynStringBase(static_cast<const DynStringBase*>(source)->data());
  }
  bool handled = VisitStoredType(type, [&](auto row) {
    using Value = typename decltype(row)::Type;
    ::new (block) Value(*static_cast<const Value*>(source));
    return true;
  });
  // Null tells the caller that nothing was constructed, so the block must be freed without running
  // a destructor.
  return handled ? block : nullptr;
}

// The result says whether the type has storage, not whether something was freed: a null kScalar
// gives true, while a kTexture block gives false and stays with the caller.
bool DestroyVariableValue(VariableType type, void* value, ValueAllocator* allocator) {
  bool handled = VisitStoredType(type, [&](auto row) {
    using Value = typename decltype(row)::Type;
    // The null test sits inside the visitor so that a null value still reports its type as
    // handled.
    if (value != nullptr) static_cast<Value*>(value)->~Value();
    return true;
  });
  if (!handled || value == nullptr) return handled;
  // The allocator has to be the one the block came from; null stands for GlobalAllocator.
  if (allocator != nullptr) {
    allocator->Free(value);
  } else {
    GlobalAllocator->Free(value);
  }
  return true;
}

void* CloneVariableValue(VariableType type, const void* source) {
  uint32_t size = VariableStorageSize(type);
  if (size == 0 || source == nullptr) return nullptr;
  void* block = GlobalAllocator->Alloc(size);
  // The copy also returns null when the allocation failed. That case skips the free and returns
  // the null block below.
  if (CopyVariableValue(block, type, source) == nullptr && block != nullptr) {
    GlobalAllocator->Free(block);
    return nullptr;
  }
  return block;
}

// The clone reads this declaration's own type, so CopyFieldsFrom has to run first.
VariableDecl::VariableDecl(const VariableDecl& other) : options(other.options) {
  CopyFieldsFrom(other);
  default_value = CloneVariableValue(type, other.default_value);
}

VariableDecl::VariableDecl(VariableDecl&& other) noexcept : options(std::move(other.options)) {
  CopyFieldsFrom(other);
  // Leaving null behind keeps the other's destructor from freeing the block now owned here.
  default_value = std::exchange(other.default_value, nullptr);
}

VariableDecl& VariableDecl::operator=(const VariableDecl& other) {
  // Releasing the default on self-assignment would destroy the very value about to be cloned.
  if (this == &other) return *this;
  ReleaseDefaultValue();
  CopyFieldsFrom(other);
  default_value = CloneVariableValue(type, other.default_value);
  options.Clear();
  options.Grow(other.options.Count());
  // Only pointers are copied; both declarations list the same option entries.
  for (const ParmEnum* option : other.options) options.Push(option);
  return *this;
}

VariableDecl& VariableDecl::operator=(VariableDecl&& other) noexcept {
  if (this == &other) return *this;
  // Runs while type still describes the old default value.
  Destroy();
  CopyFieldsFrom(other);
  default_value = std::exchange(other.default_value, nullptr);
  options = std::move(other.options);
  return *this;
}

// Leaves out default_value and options, because copying duplicates them and moving takes them
// over. Texts are shared by pointer.
void VariableDecl::CopyFieldsFrom(const VariableDecl& other) {
  type = other.type;
  index = other.index;
  category = other.category;
  decimals = other.decimals;
  name = other.name;
  default_text = other.default_text;
  object_class = other.object_class;
  editor_kind = other.editor_kind;
  range_text = other.range_text;
  description = other.description;
  flags = other.flags;
  tag = other.tag;
}

void VariableDecl::ConstructCommon(VariableType new_type, const char* new_name,
                                   uint8_t new_decimals, const char* new_default_text,
                                   const char* new_editor_kind, const char* new_range_text,
                                   const char* new_description, uint8_t new_flags) {
  // Lets a declaration be built again: the old default goes while its type is still known. The new
  // default_text is only stored here, so default_value stays null.
  Destroy();
  type = new_type;
  index = 0;
  category = kNoCategory;
  decimals = new_decimals;
  name = InternName(new_name);
  default_text = InternName(new_default_text);
  object_class = nullptr;
  editor_kind = InternName(new_editor_kind);
  range_text = InternName(new_range_text);
  description = InternName(new_description);
  flags = new_flags;
  tag = 0;
}

namespace {

// Appends the entries of a static option list up to its null or empty name.
template <typename Option>
void AppendOptions(GenericArray<const ParmEnum*>& options, const Option* list) {
  // A null list adds nothing. A list named "A", "B", "" adds two pointers, and the closing entry
  // is not listed.
  for (const Option* entry = list; entry && entry->name && entry->name[0]; ++entry) {
    options.Push(entry);
  }
}

}  // namespace

// Option remains the list's real element type down to AppendOptions, because the loop steps by its
// size. Walking ParmEnumInteger entries through a ParmEnum pointer would land inside an entry.
template <typename Option>
void VariableDecl::ConstructWithOptions(VariableType new_type, const char* new_name,
                                        uint8_t new_decimals, const char* new_default_text,
                                        const char* new_editor_kind, const char* new_range_text,
                                        const char* new_description, const Option* list,
                                        uint8_t new_flags) {
  // Has to precede the append, since it frees the option storage.
  ConstructCommon(new_type, new_name, new_decimals, new_default_text, new_editor_kind,
                  new_range_text, new_description, new_flags);
  AppendOptions(options, list);
}

void VariableDecl::ConstructIntEnum(VariableType type, const char* name, uint8_t decimals,
                                    const char* default_text, const char* editor_kind,
                                    const char* range_text, const char* description,
                                    const ParmEnumInteger* list, uint8_t flags) {
  ConstructWithOptions(type, name, decimals, default_text, editor_kind, range_text, description,
                       list, flags);
}

// Entries of a plain ParmEnum list answer AsInteger with null, so the integer lookups pass over
// them.
void VariableDecl::ConstructTextEnum(VariableType type, const char* name, uint8_t decimals,
                                     const char* default_text, const char* editor_kind,
                                     const char* range_text, const char* description,
                                     const ParmEnum* list, uint8_t flags) {
  ConstructWithOptions(type, name, decimals, default_text, editor_kind, range_text, description,
                       list, flags);
}

void VariableDecl::Destroy() {
  options.FreeStorage();
  ReleaseDefaultValue();
}

void VariableDecl::ReleaseDefaultValue() {
  if (default_value == nullptr) return;
  // The null allocator selects GlobalAllocator, where CloneVariableValue got the block.
  DestroyVariableValue(type, default_value, nullptr);
  default_value = nullptr;
}

void VariableDecl::CopyValuePart(const VariableDecl& other) {
  // A self-copy would release the default before cloning it.
  if (this == &other) return;
  ReleaseDefaultValue();
  type = other.type;
  index = other.index;
  category = other.category;
  decimals = other.decimals;
  name = other.name;
  default_text = other.default_text;
  default_value = CloneVariableValue(type, other.default_value);
  object_class = other.object_class;
}

const ParmEnum* VariableDecl::FindEnumByName(const char* text) const {
  for (const ParmEnum* option : options) {
    if (TextKeysEqual(option->name, text)) return option;
  }
  return nullptr;
}

// out_value is written only on a match, so a caller can preset a fallback. A text option of the
// same name is skipped and the search goes on.
const ParmEnumInteger* VariableDecl::FindEnumValueByName(const char* text,
                                                         int32_t* out_value) const {
  for (const ParmEnum* option : options) {
    const ParmEnumInteger* integer = option->AsInteger();
    if (integer != nullptr && TextKeysEqual(option->name, text)) {
      *out_value = integer->value;
      return integer;
    }
  }
  return nullptr;
}

// With "Off" = 0 listed before "None" = 0, key 0 gives "Off". The result is the option's own text,
// not a copy.
const char* VariableDecl::FindEnumNameByInt(int32_t key) const {
  for (const ParmEnum* option : options) {
    const ParmEnumInteger* integer = option->AsInteger();
    if (integer != nullptr && integer->value == key) return option->name;
  }
  return nullptr;
}

// The comparison is exact: 2.0 finds value 2, 2.5 finds nothing. Above 16777216 a float cannot
// hold every integer, so 16777217 converts to 16777216.0 and is found under that key.
const char* VariableDecl::FindEnumNameByFloat(float key) const {
  for (const ParmEnum* option : options) {
    const ParmEnumInteger* integer = option->AsInteger();
    if (integer != nullptr && static_cast<float>(integer->value) == key) return option->name;
  }
  return nullptr;
}

}  // namespace tsr
