/*
 * Derives hit testing, cell placement, scrolling and highlighting from a single row height, read
 * afresh from the first column's first cell on each call. A point becomes a row by dividing by
 * that height and adding the first visible row; an entry's top is found the opposite way.
 * Scrolling therefore only has to change the first row, and places and hits follow from it.
 */
#include "widgets/library/lists/generic_listbox_widget.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/lists/cell_listbox_properties.h"

namespace tsr {

float GenericListboxWidget::GetRowHeight() {
  if (contents_.empty() || contents_.front()->IsEmpty()) return 0.0f;
  const Widget* first = contents_.front()->entries.front()->widget.Get();
  // The spacing counts as part of the row, so a point in the gap hits the row above it.
  return SnapRectToPixels(first->GetScreenRect(), 0).height + static_cast<float>(GetItemSpacing());
}

// With rows of 20 pixels, first row 3 and y 50, rows is 2.5, which gives row 5 and fraction 0.5. A
// row outside the list is clamped to its first or last, but the fraction stays that of the
// unclamped point.
GenericListboxWidget::RowHit GenericListboxWidget::RowAtColumnY(int32_t column, float y) {
  const float row_height = GetRowHeight();
  // Rows of no height: no row is anywhere.
  if (!(row_height > 0.0f)) return {};
  const float rows = y / row_height;
  const auto last = static_cast<int32_t>(GetRowCount()) - 1;
  const int32_t row = std::clamp(GetFirstRow() + static_cast<int32_t>(rows), 0, last);
  return {row, rows - std::trunc(rows)};
}

void GenericListboxWidget::OnCellClick(int32_t column, float local_x, float local_y) {
  if (GetColumnCount() == 0) return;
  const RowHit hit = RowAtColumnY(column, local_y);
  if (hit.row < 0) return;
  SelectCell(hit.row, column);
}

void GenericListboxWidget::VisibleRange(const ListboxColumnContent& content, int32_t* first,
                                        int32_t* last) {
  *first = GetFirstRow();
  *last = std::min(*first - 1 + PartlyVisibleRows(), static_cast<int32_t>(GetRowCount()) - 1);
}

// Negative for rows scrolled off above the first visible one.
float GenericListboxWidget::EntryTop(const ListboxCell& entry) {
  return static_cast<float>(entry.row_index - GetFirstRow()) * GetRowHeight();
}

float GenericListboxWidget::DragRangeHeight(const ListboxColumnContent& content, float height) {
  return std::min(height, GetRowHeight() * static_cast<float>(content.Count()));
}

void GenericListboxWidget::ScrollTo(float value) {
  const float row_height = GetRowHeight();
  const auto rows = static_cast<int32_t>(GetRowCount());
  const int32_t visible = PartlyVisibleRows();
  int32_t first = 0;
  if (row_height > 0.0f && rows > visible) {
    // Ten rows with four visible start at row 3 for value 0.5 and at row 6 for value 1.
    first = SaturatingCast<int32_t>(static_cast<float>(rows - visible) * value);
  }
  SetFirstRow(first);
  UpdateScrollBar();
}

void GenericListboxWidget::DrawCellHighlight(WidgetDrawContext& context, int32_t state,
                                             uint32_t colour) {
  const float row_height = GetRowHeight();
  if (row_height > 0.0f) DrawHighlight(context, state, colour, row_height);
}

void GenericListboxWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  RegisterCellListboxVariables(*this, registry, parent, &FindObjectClass);
}

}  // namespace tsr
