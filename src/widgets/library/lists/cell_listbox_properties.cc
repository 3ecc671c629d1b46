/*
 * Declares and reads the three spacing properties that the lists of widget cells add to the common
 * ones. Registration fills the shared static indices, and reading goes through them, so a class
 * must be registered before its sources are read.
 */
#include "widgets/library/lists/cell_listbox_properties.h"

#include <algorithm>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/library/lists/base_listbox_widget_class.h"

namespace tsr {
namespace {

// The properties' own range.
constexpr int32_t kMaxItemOffset = 100;

}  // namespace

void RegisterCellListboxVariables(BaseListboxWidgetClass& descriptor, ClassRegistry* registry,
                                  const BaseClass* parent, ObjectClassFinder find_class) {
  using P = CellListboxProperties;
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "itemspacer",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100 1",
       .description = "space betwen items",
       .category = "Listbox",
       .index = &P::item_spacer_index},
      {.type = VariableType::kInteger,
       .name = "itemoffsetleft",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100 1",
       .description = "offset from left side",
       .category = "Listbox",
       .index = &P::item_offset_left_index},
      {.type = VariableType::kInteger,
       .name = "itemoffsettop",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100 1",
       .description = "offset from top side",
       .category = "Listbox",
       .index = &P::item_offset_top_index},
  };
  // Naming BaseListboxWidgetClass here ties the three rows to the common list box declarations,
  // which come first.
  RegisterConfigVariables<BaseListboxWidgetClass>(descriptor, registry, parent, kRows, find_class);
}

void ReadCellListboxProperties(BaseContainer& source, int32_t* spacing, int32_t* offset_left,
                               int32_t* offset_top) {
  using P = CellListboxProperties;
  const BaseClass* source_class = source.GetClass();
  // One name stands for all three, since they are registered together. For a class without it the
  // outputs stay untouched, and the caller keeps the values it had.
  if (source_class == nullptr || source_class->FindVariable("itemspacer") == BaseClass::kNotFound) {
    return;
  }
  auto read = [&](uint32_t index) {
    // The limit is applied on reading too, so the layout can count on 0 to 100: a source value of
    // 250 becomes 100 and −5 becomes 0.
    return std::clamp(source.GetValue<VariableType::kInteger>(index), 0, kMaxItemOffset);
  };
  *spacing = read(P::item_spacer_index);
  *offset_left = read(P::item_offset_left_index);
  *offset_top = read(P::item_offset_top_index);
}

}  // namespace tsr
