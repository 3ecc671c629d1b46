#include "config/config_variable_table.h"

#include "reflection/base_class.h"
#include "reflection/variable_type_traits.h"
#include "system/containers/string_hash_map.h"

namespace tsr {
namespace {

// Values written as decimal numbers show three decimals in the editor.
uint8_t DecimalsOf(VariableType type) {
  return ElementRules(type).value_text && FloatCount(type) > 0 ? 3 : 0;
}

}  // namespace

void RegisterConfigVariables(BaseClass& descriptor, ClassRegistry* registry,
                             const BaseClass* parent, const ConfigVariable* rows, size_t count,
                             ObjectClassFinder find_object_class) {
  if (parent == nullptr) {
    descriptor.BaseClass::RegisterVariables(registry, nullptr);
  } else if (descriptor.InheritVariables(parent)) {
    return;
  }
  const char* group = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const ConfigVariable& row = rows[i];
    if (!TextKeysEqual(row.category, group)) {
      if (group != nullptr) VariableCategories::SetCurrentCategory(-1);
      if (row.category != nullptr) descriptor.SetCategory(row.category, 0);
      group = row.category;
    }
    VariableDecl decl;
    decl.ConstructIntEnum(row.type, row.name, DecimalsOf(row.type), row.default_text,
                          row.editor_kind, row.range_text, row.description, row.options, 0);
    uint32_t index = descriptor.RegisterVariable(decl);
    if (row.index != nullptr) *row.index = index;
    if (row.object_class != nullptr) {
      descriptor.GetVariable(index).object_class = find_object_class(registry, row.object_class);
    }
  }
  if (group != nullptr) VariableCategories::SetCurrentCategory(-1);
}

}  // namespace tsr
