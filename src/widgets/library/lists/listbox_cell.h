#pragma once
// The cells of the widget-cell list boxes: a cell entry shows one widget, a child of the list
// box, in a row of one column; a column content is the ordered list of a column's entries.
// Code that fills a list derives from ListboxCell to show the selection its own way.

#include <cstdint>
#include <memory>
#include <vector>

#include "widgets/core/widget.h"

namespace tsr {

class ListboxCell {
 public:
  enum SelectionState : int32_t { kNotSelected = 0, kSelected = 1, kSelectedFocused = 2 };

  explicit ListboxCell(Widget* cell_widget) : widget(cell_widget) {}
  virtual ~ListboxCell() = default;
  ListboxCell(const ListboxCell&) = delete;
  ListboxCell& operator=(const ListboxCell&) = delete;

  virtual void SetSelectionState(int32_t state) { selection_state = state; }

  RefPtr<Widget> widget;
  // Vertical offset of the widget from its row while it slides into place.
  float slide_offset = 0.0f;
  // The entry's row and its top within the column content (rows of their own heights).
  int32_t row_index = 0;
  float top = 0.0f;
  int32_t selection_state = kNotSelected;
};

struct ListboxColumnContent {
  bool IsEmpty() const { return entries.empty(); }
  int32_t Count() const { return static_cast<int32_t>(entries.size()); }
  // Rows, tops and the content height follow the order and the widgets' heights: each entry
  // starts where the one above it ends.
  void Restack();

  std::vector<std::unique_ptr<ListboxCell>> entries;
  float content_height = 0.0f;
};

}  // namespace tsr
