#pragma once
// The properties the widget-cell list boxes add to the list box's: "itemspacer",
// "itemoffsetleft" and "itemoffsettop" (category "Listbox"), declared by both descriptors.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_table.h"

namespace tsr {

class BaseContainer;
class BaseListboxWidgetClass;

struct CellListboxProperties {
  inline static uint32_t item_spacer_index = BaseClass::kNotFound;
  inline static uint32_t item_offset_left_index = BaseClass::kNotFound;
  inline static uint32_t item_offset_top_index = BaseClass::kNotFound;
};

// The list box's declarations, then the three of the cell lists.
void RegisterCellListboxVariables(BaseListboxWidgetClass& descriptor, ClassRegistry* registry,
                                  const BaseClass* parent, ObjectClassFinder find_class);
// The three values of a source whose class declares them.
void ReadCellListboxProperties(BaseContainer& source, int32_t* spacing, int32_t* offset_left,
                               int32_t* offset_top);

}  // namespace tsr
