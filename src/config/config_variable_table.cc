/*
 * Hands the static rows of a configuration class to reflection's VariableRowDeclarer, one at a
 * time and in table order.
 */
#include "config/config_variable_table.h"

namespace tsr {
namespace {

// Copies member by member: a field added to ConfigVariable reaches the declarer only once it is
// copied here too.
VariableRow RowOf(const ConfigVariable& variable) {
  VariableRow row;
  row.type = variable.type;
  row.name = variable.name;
  row.default_text = variable.default_text;
  row.printed_default = variable.printed_default;
  row.printed_float_default = variable.printed_float_default;
  row.editor_kind = variable.editor_kind;
  row.range_text = variable.range_text;
  row.printed_range = variable.printed_range;
  row.description = variable.description;
  row.options = variable.options;
  row.object_class = variable.object_class;
  row.category = variable.category;
  row.index = variable.index;
  row.text_options = variable.text_options;
  row.category_sort_order = variable.category_sort_order;
  return row;
}

}  // namespace

void DeclareConfigVariables(BaseClass& descriptor, ClassRegistry* registry,
                            const ConfigVariable* rows, size_t count,
                            ObjectClassFinder engine_find_class) {
  // One declarer serves the whole table, so a category group can span several rows.
  VariableRowDeclarer declarer(descriptor, registry, engine_find_class);
  for (size_t i = 0; i < count; ++i) declarer.Declare(RowOf(rows[i]));
}

}  // namespace tsr
