#pragma once
// The variables of a configuration class written as one table, registered in
// table order by the class's RegisterVariables:
//
//   static const ConfigVariable kRows[] = {
//       {.type = VariableType::kString, .name = "ID", .default_text = "TessarynBasedGame",
//        .editor_kind = "editbox", .description = "Game ID", .index = &id_index},
//       ...
//   };
//   RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
//
// Rows that name a category form a group: the category is made current before
// the group's first row and reset to none after its last one.

#include <cstddef>
#include <cstdint>

#include "reflection/variable_decl.h"
#include "reflection/variable_type.h"

namespace tsr {

class BaseClass;
class ClassRegistry;

struct ConfigVariable {
  VariableType type = VariableType::kNull;
  const char* name = nullptr;
  // Each text may be null (none), which differs from the empty text.
  const char* default_text = nullptr;
  const char* editor_kind = nullptr;
  const char* range_text = nullptr;
  const char* description = nullptr;
  const ParmEnumInteger* options = nullptr;
  // The registered name of the element class of an OBJECT or OBJECT_ARRAY.
  const char* object_class = nullptr;
  const char* category = nullptr;
  // Where the class's own code keeps the registered index.
  uint32_t* index = nullptr;
};

// How a descriptor finds the element class of an object variable by name;
// null when it knows none.
using ObjectClassFinder = BaseClass* (*)(ClassRegistry* registry, const char* name);

// RegisterVariables of a descriptor derived directly from BaseClass. Without
// a parent the current category is reset first; with one its variables are
// taken over first, and nothing more is done when it is a descriptor of the
// same class. Then the rows are registered (floats, vectors and colours with
// 3 decimal places, flags 0) and the object classes they name resolved.
void RegisterConfigVariables(BaseClass& descriptor, ClassRegistry* registry,
                             const BaseClass* parent, const ConfigVariable* rows, size_t count,
                             ObjectClassFinder find_object_class);

template <size_t kCount>
void RegisterConfigVariables(BaseClass& descriptor, ClassRegistry* registry,
                             const BaseClass* parent, const ConfigVariable (&rows)[kCount],
                             ObjectClassFinder find_object_class) {
  RegisterConfigVariables(descriptor, registry, parent, rows, kCount, find_object_class);
}

}  // namespace tsr
