/*
 * Registers the variables of the string table descriptors. Each RegisterVariables hands a constant
 * row table to RegisterConfigVariables, which declares the rows in table order; a row's index
 * pointer names the static member that receives the variable's index. Other code then reaches the
 * variables through those members.
 */
#include "config/strings/string_tables.h"

#include "config/support/config_variable_table.h"

namespace tsr {

// The descriptors' operator new throws std::bad_alloc for sizes above kMaxBlockSize, so a class
// that outgrew the limit could never be created; this turns that into a build error.
static_assert(sizeof(StringTableItemClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(StringTableClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(StringTableRuntimeClass) <= ISmallBlockAllocator::kMaxBlockSize,
              "the GlobalAllocator serves blocks of up to 640 bytes");

void StringTableItemClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Id",
       .editor_kind = "editbox",
       .description = "Identifier",
       .category = "Default",
       .index = &id_index},
  };
  // Base stays BaseClass here, because std::type_identity_t in the parameter keeps it from being
  // deduced from *this.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void StringTableClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "ItemClassName",
       .default_text = "StringTableItem",
       .editor_kind = "editbox",
       .description = "Name of config class representing item of string table (must be "
                      "descendant of StringTableItem)",
       .index = &item_class_name_index},
      {.type = VariableType::kObjectArray,
       .name = "Items",
       .editor_kind = "",
       .object_class = "StringTableItem",
       .index = &items_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// An entry's identifier and text share one position, Ids[i] with Texts[i], so both arrays must
// change together.
void StringTableRuntimeClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kStringArray,
       .name = "Ids",
       .editor_kind = "",
       .description = "Identifiers",
       .index = &ids_index},
      {.type = VariableType::kStringArray,
       .name = "Texts",
       .editor_kind = "",
       .description = "Texts",
       .index = &texts_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
