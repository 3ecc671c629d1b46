#pragma once
// The variables of a configuration class written as one table, registered in
// table order by the class's RegisterVariables:
//
//   static const ConfigVariable kRows[] = {
//       {.type = VariableType::kString, .name = "ID", .default_text = "TessarynBasedGame",
//        .editor_kind = "editbox", .description = "Game ID", .index = &id_index},
//       {.type = VariableType::kInteger, .name = "FramesLimit", .printed_default = 2,
//        .editor_kind = "spinbox", .printed_range = IntRange{1, 8, 1}, .index = &frames_index},
//       ...
//   };
//   RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
//
// A class derived from another configuration base names it, so that the
// base's RegisterVariables runs first:
//
//   RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows,
//                                                &FindObjectClass);
//
// Rows that name a category form a group: the category is made current before
// the group's first row and reset to none after its last one.

#include <cstddef>
#include <type_traits>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_table.h"

namespace tsr {

// A configuration variable is a reflection variable row; the declaring (printed texts, decimals,
// categories, object classes, graph curves) is reflection's VariableRowDeclarer, which data
// classes below this library use directly.
using ConfigVariable = VariableRow;

// Registers the rows after the inherited or base variables (DeclareVariableRows).
inline void DeclareConfigVariables(BaseClass& descriptor, ClassRegistry* registry,
                                   const ConfigVariable* rows, size_t count,
                                   ObjectClassFinder engine_find_class) {
  DeclareVariableRows(descriptor, registry, rows, count, engine_find_class);
}

// RegisterVariables of a configuration class derived from `Base` (RegisterVariableRows).
template <class Base = BaseClass, size_t kCount>
void RegisterConfigVariables(std::type_identity_t<Base>& descriptor, ClassRegistry* registry,
                             const BaseClass* parent, const ConfigVariable (&rows)[kCount],
                             ObjectClassFinder engine_find_class) {
  RegisterVariableRows<Base>(descriptor, registry, parent, rows, engine_find_class);
}

}  // namespace tsr
