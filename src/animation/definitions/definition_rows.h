/*
 * Builds VariableRow values for the registration tables, one function per common shape of row.
 * Fields a maker does not name keep their defaults, and a caller can still fill them in on the
 * returned row before placing it in a table.
 */
#pragma once
// Row makers for the animation definition tables: most variables differ only in type, name,
// editor kind and element class.

#include "reflection/variables/variable_table.h"

namespace tsr::anim_rows {

inline VariableRow Row(VariableType type, const char* name, const char* editor_kind,
                       uint32_t* index) {
  return {.type = type, .name = name, .editor_kind = editor_kind, .index = index};
}

// The element class is given by name as text, so a misspelled name still compiles.
inline VariableRow Objects(const char* name, const char* element_class, uint32_t* index) {
  return {.type = VariableType::kObjectArray,
          .name = name,
          .editor_kind = "object",
          .object_class = element_class,
          .index = index};
}

inline VariableRow Object(const char* name, const char* element_class, uint32_t* index) {
  return {.type = VariableType::kObject,
          .name = name,
          .editor_kind = "object",
          .object_class = element_class,
          .index = index};
}

// The default is passed as text whatever the type, such as "-1" for an integer or "true" for a
// boolean.
inline VariableRow Default(VariableType type, const char* name, const char* editor_kind,
                           const char* default_text, uint32_t* index) {
  return {.type = type,
          .name = name,
          .default_text = default_text,
          .editor_kind = editor_kind,
          .index = index};
}

}  // namespace tsr::anim_rows
