/*
 * Describes the variables of a meta file as a table of rows and gives MetaData objects their
 * storage. Each row carries the address of a static index in MetaFileClass, which ties the
 * declared variable to the field that code later looks it up by.
 */
#include "entity/resources/meta_data.h"

#include "reflection/variables/variable_table.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

// operator new below has no fallback for larger sizes, so a MetaData that outgrows a block must
// stop the build.
static_assert(sizeof(MetaData) <= ISmallBlockAllocator::kMaxBlockSize,
              "the GlobalAllocator serves blocks of up to 640 bytes");

void MetaFileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Configurations names no element class: each entry says its own.
  static const VariableRow kRows[] = {
      {.type = VariableType::kString,
       .name = "Name",
       .editor_kind = "editbox",
       .description = "Name&GUID",
       .index = &name_index},
      {.type = VariableType::kObjectArray,
       .name = "Configurations",
       .editor_kind = "object",
       .index = &configurations_index},
      {.type = VariableType::kString,
       .name = "Tags",
       .editor_kind = "editboxWithButton",
       .index = &tags_index},
      {.type = VariableType::kStringArray,
       .name = "InternalTags",
       .editor_kind = "",
       .index = &internal_tags_index},
      {.type = VariableType::kString,
       .name = "License",
       .editor_kind = "editboxMultiline",
       .index = &license_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

MetaData::MetaData(BaseClass* resource_class, const ResourceName& name)
    : BaseSource(resource_class, name) {}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers have to test it.
void* MetaData::operator new(size_t size) noexcept {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void MetaData::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

}  // namespace tsr
