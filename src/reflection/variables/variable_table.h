#pragma once
// The variables of a data class written as one table and registered in table
// order by the class's RegisterVariables:
//
//   static const VariableRow kRows[] = {
//       {.type = VariableType::kInteger, .name = "Present", .default_text = "1",
//        .editor_kind = "combobox", .description = "...", .options = kPresentOptions,
//        .category = "General", .index = &present_index},
//       ...
//   };
//   RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
//
// A class derived from another descriptor names it, so that the base's
// RegisterVariables runs first when no parent is given:
//
//   RegisterVariableRows<HierarchyItemClass>(*this, registry, parent, kRows, &FindObjectClass);
//
// Rows that name a category form a group: the category is made current
// before the group's first row and reset to none after its last one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "reflection/classes/base_class.h"
#include "reflection/variables/graph_options.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"

namespace tsr {

class ClassRegistry;

// An integer range printed as "%d %d %d".
struct IntRange {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t step = 0;
};

struct VariableRow {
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
  // Integer options; the text of each may hold a description.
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
  // The curves of a graph variable (ended by a record with an empty name), given as its options
  // in place of `options`.
  const ParmEnumGraphData* graph_options = nullptr;
};

// The engine's search for a class by name over all modules, asked with a
// null registry (BaseClass::FindObjectClass); null when it knows none.
using ObjectClassFinder = BaseClass* (*)(ClassRegistry* registry, const char* name);

// Declares rows one at a time onto a descriptor. Construction resets the
// current category (a category another descriptor left current would name
// none of this one's); each row is declared with 3 decimal places for
// floats, vectors and colours and flags 0, and the object class it names is
// resolved: in the registry (ClassRegistry::FindBaseClass) when one is given,
// else, or when it has none, by the engine's finder. Finish, or the
// destructor, closes the last category group.
class VariableRowDeclarer {
 public:
  VariableRowDeclarer(BaseClass& descriptor, ClassRegistry* registry,
                      ObjectClassFinder engine_find_class);
  ~VariableRowDeclarer() { Finish(); }
  VariableRowDeclarer(const VariableRowDeclarer&) = delete;
  VariableRowDeclarer& operator=(const VariableRowDeclarer&) = delete;

  // Registers the row and returns its index.
  uint32_t Declare(const VariableRow& row);
  void Finish();

 private:
  BaseClass& descriptor_;
  ClassRegistry* registry_;
  ObjectClassFinder engine_find_class_;
  const char* group_ = nullptr;
};

// A declaration text made at run time, kept for the rest of the program (one
// copy per distinct text), as declarations never release their texts.
const char* KeepDeclarationText(const char* text);

// Fills `decl` as VariableDecl::ConstructTextEnum does without options, then lists a pointer to
// each record of `options` in table order up to the first whose name is null or empty.
VariableDecl& ConstructGraphEnum(VariableDecl& decl, VariableType type, const char* name,
                                 uint8_t decimals, const char* default_text,
                                 const char* editor_kind, const char* range_text,
                                 const char* description, const ParmEnumGraphData* options,
                                 uint8_t flags);

// Registers the rows after the inherited or base variables.
void DeclareVariableRows(BaseClass& descriptor, ClassRegistry* registry, const VariableRow* rows,
                         size_t count, ObjectClassFinder engine_find_class);

// RegisterVariables of a class derived from `Base`. Without a parent, Base's
// RegisterVariables runs first; with one, its variables are taken over first,
// and nothing more is done when it is a descriptor of the same class. Then
// the rows are declared.
template <class Base = BaseClass, size_t kCount>
void RegisterVariableRows(std::type_identity_t<Base>& descriptor, ClassRegistry* registry,
                          const BaseClass* parent, const VariableRow (&rows)[kCount],
                          ObjectClassFinder engine_find_class) {
  if (parent == nullptr) {
    descriptor.Base::RegisterVariables(registry, nullptr);
  } else if (descriptor.InheritVariables(parent)) {
    return;
  }
  DeclareVariableRows(descriptor, registry, rows, kCount, engine_find_class);
}

}  // namespace tsr
