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
#include <cstdint>
#include <optional>
#include <type_traits>

#include "reflection/base_class.h"
#include "reflection/variable_decl.h"
#include "reflection/variable_table.h"
#include "reflection/variable_type.h"

// The declaring itself (printed texts, decimals, categories, object classes)
// is reflection's VariableRowDeclarer, which data classes below this library
// use directly; IntRange and ObjectClassFinder come from there too.

namespace tsr {

class ClassRegistry;

struct ConfigVariable {
  VariableType type = VariableType::kNull;
  const char* name = nullptr;
  // Each text may be null (none), which differs from the empty text.
  const char* default_text = nullptr;
  // Defaults printed when the variable is declared, in place of default_text:
  // an integer with "%d", a float with "%f" (so 50 gives "50.000000").
  std::optional<int32_t> printed_default = std::nullopt;
  std::optional<double> printed_float_default = std::nullopt;
  const char* editor_kind = nullptr;
  const char* range_text = nullptr;
  // A range printed when declared, in place of range_text.
  std::optional<IntRange> printed_range = std::nullopt;
  const char* description = nullptr;
  const ParmEnumInteger* options = nullptr;
  // The registered name of the element class of an OBJECT or OBJECT_ARRAY.
  const char* object_class = nullptr;
  const char* category = nullptr;
  // Where the class's own code keeps the registered index.
  uint32_t* index = nullptr;
  // Text options (the name is the value), used when `options` is null.
  const ParmEnum* text_options = nullptr;
  // The sort order a new category is appended with.
  int32_t category_sort_order = 0;
};

// Registers the rows after the inherited or base variables: the current
// category is reset first (a category another descriptor left current would
// name none of this one's), the rows are declared (floats, vectors and
// colours with 3 decimal places, flags 0), and each object class a row names
// is resolved: in `registry` (ClassRegistry::FindBaseClass) when one is
// given, else, or when it has none, by `engine_find_class`.
void DeclareConfigVariables(BaseClass& descriptor, ClassRegistry* registry,
                            const ConfigVariable* rows, size_t count,
                            ObjectClassFinder engine_find_class);

// RegisterVariables of a configuration class derived from `Base`. Without a
// parent, Base's RegisterVariables runs first; with one, its variables are
// taken over first, and nothing more is done when it is a descriptor of the
// same class. Then the rows are declared.
template <class Base = BaseClass, size_t kCount>
void RegisterConfigVariables(std::type_identity_t<Base>& descriptor, ClassRegistry* registry,
                             const BaseClass* parent, const ConfigVariable (&rows)[kCount],
                             ObjectClassFinder engine_find_class) {
  if (parent == nullptr) {
    descriptor.Base::RegisterVariables(registry, nullptr);
  } else if (descriptor.InheritVariables(parent)) {
    return;
  }
  DeclareConfigVariables(descriptor, registry, rows, kCount, engine_find_class);
}

}  // namespace tsr
