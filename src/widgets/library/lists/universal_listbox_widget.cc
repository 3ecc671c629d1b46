/*
 * Lays out, scrolls and highlights cells of differing heights by a pixel offset into the content.
 * That one offset is shared by the columns, and RowAtY turns a pixel position into a row for
 * clicks, visibility and scrolling. The first row is derived from the offset and may be -1 after a
 * scroll with no valid selected column, until VisibleRange fills it in. Code that changes the
 * offset must also refresh the scroll bar and invalidate the layout, as EnsureVisible and ScrollTo
 * do.
 */
#include "widgets/library/lists/universal_listbox_widget.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/library/lists/cell_listbox_properties.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

// An entry without a widget counts as zero high.
float HeightOf(const ListboxCell& entry) {
  return entry.widget ? entry.widget->GetScreenRect().height : 0.0f;
}

}  // namespace

// The tallest column sets the scroll range, since the columns move together.
float UniversalListboxWidget::GetContentHeight() {
  float most = 0.0f;
  for (const auto& content : contents_) most = std::max(most, content->content_height);
  return most;
}

void UniversalListboxWidget::UpdateScrollBar() {
  const float content = GetContentHeight();
  const float view = GetItemsHeight();
  if (content > view) {
    // With content of 400, a view of 100 and an offset of 150, the thumb is 100 / 400 = 0.25 of
    // the body and sits at 150 / 300 = 0.5. The test above keeps both divisors positive, given a
    // view that is not negative.
    SetThumb(view / content, scroll_offset_ / (content - view));
  } else {
    SetThumb(1.0f, 0.0f);
  }
}

// Guesses a row from y's share of the content height, then walks to the right one, which is quick
// when heights are similar. The tops must rise with the index.
int32_t UniversalListboxWidget::RowAtY(const ListboxColumnContent& content, float y) {
  // The negated comparison also turns away NaN.
  if (content.IsEmpty() || y > content.content_height || !(y >= 0.0f)) return -1;
  const int32_t count = content.Count();
  auto top = [&](int32_t i) { return content.entries[static_cast<size_t>(i)]->top; };
  int32_t g = std::clamp(
      SaturatingCast<int32_t>(y / content.content_height * static_cast<float>(count - 1)), 0,
      count - 1);
  // With tops 0, 10, 100 and 110, a height of 120 and y at 50, the guess is 50 / 120 * 3 = 1.25,
  // so row 1. Its top, 10, is above y and the next, 100, is not, so 1 stands. A guess that lands
  // too low in the list walks back up instead.
  if (top(g) < y) {
    while (g + 1 < count && top(g + 1) <= y) ++g;
  } else {
    while (g > 0 && top(g) > y) --g;
  }
  return g;
}

UniversalListboxWidget::RowHit UniversalListboxWidget::RowAtColumnY(int32_t column, float y) {
  if (column < 0 || static_cast<size_t>(column) >= contents_.size()) return {};
  const ListboxColumnContent& content = *contents_[static_cast<size_t>(column)];
  const float at = y + scroll_offset_;
  const int32_t row = RowAtY(content, at);
  if (row < 0) return {};
  const ListboxCell& entry = *content.entries[static_cast<size_t>(row)];
  const float height = HeightOf(entry);
  // The second value is how far down the entry the point lies: y 25 with an offset of 30 is 55 in
  // the content, which in an entry with top 40 and height 20 is 0.75. A zero height gives 0
  // instead of a division by zero.
  return {row, height > 0.0f ? (at - entry.top) / height : 0.0f};
}

void UniversalListboxWidget::OnCellClick(int32_t column, float local_x, float local_y) {
  const RowHit hit = RowAtColumnY(column, local_y);
  // A click past the content keeps the selection, and a click on the cell already selected does
  // not select it again.
  if (hit.row < 0 || (hit.row == GetSelectedRow() && column == GetSelectedColumn())) return;
  SelectCell(hit.row, column);
}

void UniversalListboxWidget::EnsureVisible(int32_t row) {
  if (IsEmpty() || row < 0 || static_cast<uint32_t>(row) >= GetRowCount()) return;
  const int32_t first = GetFirstRow();
  // The selected column, else the last one long enough.
  int32_t column = GetSelectedColumn();
  if (column < 0 || static_cast<size_t>(column) >= contents_.size()) {
    // The column must reach both the wanted row and the current first row, so the larger of the
    // two is the index it has to contain.
    const int32_t needed = row < first ? first : row;
    column = -1;
    for (size_t c = 0; c < contents_.size(); ++c) {
      if (contents_[c]->Count() > needed) column = static_cast<int32_t>(c);
    }
  }
  ListboxCell* entry = GetCell(row, column);
  if (entry == nullptr) return;
  const ListboxColumnContent& content = *contents_[static_cast<size_t>(column)];
  const float view = GetItemsHeight();
  if (row > first) {
    // An entry taller than the view cannot fit, so its top is aligned with the view's top.
    if (HeightOf(*entry) > view) {
      SetFirstRowField(row);
      scroll_offset_ = entry->top;
    } else {
      const float bottom = entry->top + HeightOf(*entry);
      if (bottom < view + scroll_offset_) return;
      // Scrolls just far enough to bring the entry's bottom to the view's bottom: a top of 130, a
      // height of 30 and a view of 100 give an offset of 60. The first row is then looked up from
      // that offset.
      scroll_offset_ = bottom - view;
      SetFirstRowField(std::max(RowAtY(content, scroll_offset_), 0));
    }
  } else {
    // At or above the first row, the entry's top becomes the view's top.
    SetFirstRowField(row);
    scroll_offset_ = entry->top;
  }
  UpdateScrollBar();
  OnFirstRowChanged(row);
  InvalidateLayout();
}

bool UniversalListboxWidget::OnResize(WidgetEventResize& event) {
  Widget* parent = event.widget != nullptr ? event.widget->GetParent() : nullptr;
  // Reacts to widgets two levels below the list box. A height change there shifts the entries
  // beneath it, so the columns are restacked before the base class handles the event.
  if (parent != nullptr && parent->GetParent() == this) {
    for (auto& content : contents_) content->Restack();
  }
  return CellListboxWidget::OnResize(event);
}

void UniversalListboxWidget::VisibleRange(const ListboxColumnContent& content, int32_t* first,
                                          int32_t* last) {
  *first = std::max(RowAtY(content, scroll_offset_), 0);
  // Fills in the -1 that ScrollTo leaves when there is no valid selected column to find a row in.
  if (GetFirstRow() == -1) SetFirstRowField(*first);
  *last = *first - 1;
  const float bottom = GetItemsHeight() + scroll_offset_;
  for (int32_t i = *first; i < content.Count(); ++i) {
    // An entry that starts exactly at the view's bottom is outside. If none qualifies, last stays
    // one below first, which marks an empty range.
    if (content.entries[static_cast<size_t>(i)]->top >= bottom) break;
    *last = i;
  }
}

float UniversalListboxWidget::DragRangeHeight(const ListboxColumnContent& content, float height) {
  return std::min(height, content.content_height);
}

float UniversalListboxWidget::SlideStep(const ListboxColumnContent& content,
                                        const ListboxCell& dragged) {
  // Cells have their own heights and GetRowHeight returns 0 here, so the step is taken from the
  // dragged cell itself.
  return HeightOf(dragged);
}

void UniversalListboxWidget::ScrollTo(float value) {
  const float content = GetContentHeight();
  const float view = GetItemsHeight();
  if (view > content) {
    scroll_offset_ = 0.0f;
    SetFirstRowField(0);
  } else {
    // The inverse of the position in UpdateScrollBar: content of 400, a view of 100 and a value of
    // 0.5 give an offset of 150.
    scroll_offset_ = (content - view) * value;
    const int32_t column = GetSelectedColumn();
    SetFirstRowField(column >= 0 && static_cast<size_t>(column) < contents_.size()
                         ? RowAtY(*contents_[static_cast<size_t>(column)], scroll_offset_)
                         : -1);
  }
  OnFirstRowChanged(GetFirstRow());
  UpdateScrollBar();
  InvalidateLayout();
}

void UniversalListboxWidget::DrawCellHighlight(WidgetDrawContext& context, int32_t state,
                                               uint32_t colour) {
  const WidgetStyle* style = GetStyle();
  const int32_t row = GetSelectedRow();
  const int32_t selected_column = GetSelectedColumn();
  // With no selected column there is no entry to measure the row by.
  if (style == nullptr || row < 0 || selected_column < 0) return;
  ListboxCell* entry = GetCell(row, selected_column);
  if (entry == nullptr) return;
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginPrimitive(6, style->GetImageSet(), identity);
  for (uint32_t c = 0; c < GetColumnCount(); ++c) {
    if (!IsHighlightRow() && static_cast<int32_t>(c) != selected_column) continue;
    const WidgetRect& column = GetColumn(c).rect;
    // The selected cell's top and height place the band in the other columns too, even where their
    // own cells lie differently.
    float top = column.y + entry->top - scroll_offset_;
    float bottom = top + HeightOf(*entry);
    top = std::max(top, column.y);
    // Both ends are clipped to the column. For a column at 50 that is 100 high, a band from 70 to
    // 170 is drawn from 70 to 150; one wholly outside ends up with bottom at or above top and is
    // skipped.
    bottom = std::min(bottom, column.y + column.height);
    if (!(bottom > top)) continue;
    context.DrawImageSetImageTiled({column.x, top, column.width, bottom - top},
                                   style->GetStateImage(state, kHighlight), colour, false);
  }
}

void UniversalListboxWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  RegisterCellListboxVariables(*this, registry, parent, &FindObjectClass);
}

}  // namespace tsr
