/*
 * Gives a column's entries their rows and tops in one pass from first to last.
 */
#include "widgets/library/lists/listbox_cell.h"

namespace tsr {

void ListboxColumnContent::Restack() {
  float top = entries.empty() ? 0.0f : entries.front()->top;
  for (size_t i = 0; i < entries.size(); ++i) {
    ListboxCell& entry = *entries[i];
    entry.row_index = static_cast<int32_t>(i);
    entry.top = top;
    // An entry without a widget adds no height, so the next one shares its top.
    top += entry.widget ? entry.widget->GetScreenRect().height : 0.0f;
  }
  content_height = top;
}

}  // namespace tsr
