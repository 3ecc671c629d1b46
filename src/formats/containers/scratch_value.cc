/*
 * Allocates and initializes a value block for types with built-in storage and destroys it by the
 * same type; for other types the pointer stays null.
 */
#include "formats/containers/scratch_value.h"

#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

ScratchValue::ScratchValue(VariableType type) : type_(type) {
  if (HasBuiltInStorage(type)) {
    value_ = InitVariableValue(GlobalAllocator->Alloc(VariableStorageSize(type)), type);
  }
}

ScratchValue::~ScratchValue() {
  if (value_ != nullptr) DestroyVariableValue(type_, value_, nullptr);
}

}  // namespace tsr
