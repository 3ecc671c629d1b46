/*
 * Stores the text rows, changes them for callers and draws the visible ones. Public calls take the
 * lock to look up or change cells, then adjust the selection through SelectCell once the lock is
 * released. Input turns a click, a wheel step or a slider value into a row number, which sets the
 * selection or the first visible row. Drawing runs the base class first, then holds the lock while
 * it updates the scroll bar and paints the highlights and the texts over the frame.
 */
#include "widgets/library/lists/text_listbox_widget.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "script/values/value_rules.h"
#include "system/strings/utf.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/manager/translate_widget_text.h"
#include "widgets/style/widget_style.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

std::string Utf8Of(const UnicodeString& text) {
  // Reserves three bytes per unit of the text, then cuts the string to the count the encoder
  // reports. An empty text gives an empty string.
  std::string out(static_cast<size_t>(text.Length()) * 3, '\0');
  out.resize(static_cast<size_t>(EncodeUtf8(text.c_str(), text.Length(), out.data())));
  return out;
}

// The draw context's colour with its alpha scaled by a fade alpha (0 to 255).
uint32_t FadedColour(uint32_t colour, uint32_t fade) {
  // Adding 255 before the shift keeps full strength exact: 255 * 255 + 255 is 65280, which shifts
  // down to 255. A fade of 0 gives alpha 0, and a fade of 128 on a full alpha gives 128.
  const uint32_t alpha = std::min<uint32_t>(255, ((colour >> 24) * fade + 255) >> 8);
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

}  // namespace

TextListboxWidget::Cell* TextListboxWidget::CellAt(int32_t row, int32_t column) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
  Row& cells = rows_[static_cast<size_t>(row)];
  // Checked against the row's own size, since a row keeps the slot count it was made with even if
  // the list's column count changes later.
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return nullptr;
  return cells[static_cast<size_t>(column)].get();
}

// The cell is built and its text translated before the lock is taken, so the locked part is just
// the limit check and the insertion. The other slots of the new row stay null until SetItem fills
// them.
int32_t TextListboxWidget::AddItem(const char* text, Instance* data, int32_t column, int32_t row) {
  if (column < 0 || static_cast<uint32_t>(column) >= GetColumnCount()) return -1;
  auto cell = std::make_unique<Cell>();
  TranslateWidgetText(cell->text, *this, text != nullptr ? text : "");
  cell->data = MakeInstanceRef(data);
  cell->colour = GetFontProperties().style.color;
  int32_t result = 0;
  bool inserted = false;
  {
    CriticalSectionGuard guard(lock_);
    // The limit is tested under the same lock as the insertion, so two threads adding at once
    // cannot both take the last place.
    if (rows_.size() >= kMaxRows) return -1;
    Row cells(GetColumnCount());
    cells[static_cast<size_t>(column)] = std::move(cell);
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) {
      result = static_cast<int32_t>(rows_.size());
      rows_.push_back(std::move(cells));
    } else {
      rows_.insert(rows_.begin() + row, std::move(cells));
      result = static_cast<int32_t>(rows_.size());
      inserted = true;
    }
    UpdateScrollBar();
  }
  // The selection stays on its row when a row goes in above it.
  if (inserted && GetSelectedRow() >= 0 && row <= GetSelectedRow()) {
    SelectCell(GetSelectedRow() + 1, GetSelectedColumn());
  }
  return result;
}

void TextListboxWidget::SetItem(int32_t row, const char* text, Instance* data, int32_t column) {
  UnicodeString shown;
  TranslateWidgetText(shown, *this, text != nullptr ? text : "");
  CriticalSectionGuard guard(lock_);
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  Row& cells = rows_[static_cast<size_t>(row)];
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return;
  std::unique_ptr<Cell>& cell = cells[static_cast<size_t>(column)];
  // An empty slot gets its cell on first use, with the font's colour; an existing cell keeps the
  // colour it has.
  if (cell == nullptr) {
    cell = std::make_unique<Cell>();
    cell->colour = GetFontProperties().style.color;
  }
  cell->text = std::move(shown);
  cell->data = MakeInstanceRef(data);
}

void TextListboxWidget::SetItemColor(int32_t row, int32_t column, uint32_t colour) {
  CriticalSectionGuard guard(lock_);
  if (Cell* cell = CellAt(row, column)) cell->colour = colour;
}

Instance* TextListboxWidget::GetItemData(int32_t row, int32_t column) {
  CriticalSectionGuard guard(lock_);
  const Cell* cell = CellAt(row, column);
  return cell != nullptr ? cell->data.Get() : nullptr;
}

UnicodeString TextListboxWidget::GetItemTextWide(int32_t row, int32_t column) {
  CriticalSectionGuard guard(lock_);
  const Cell* cell = CellAt(row, column);
  return cell != nullptr ? cell->text : UnicodeString();
}

std::string TextListboxWidget::GetItemText(int32_t row, int32_t column) {
  return Utf8Of(GetItemTextWide(row, column));
}

uint32_t TextListboxWidget::GetItemColor(int32_t row, int32_t column) {
  CriticalSectionGuard guard(lock_);
  const Cell* cell = CellAt(row, column);
  return cell != nullptr ? cell->colour : 0;
}

bool TextListboxWidget::IsEmpty() {
  return GetRowCount() == 0;
}

uint32_t TextListboxWidget::GetRowCount() {
  CriticalSectionGuard guard(lock_);
  return static_cast<uint32_t>(rows_.size());
}

float TextListboxWidget::GetRowHeight() {
  // A low list still gets a usable row height: 10 pixels high with a divisor of 4 gives 16 / 4 =
  // 4, not 2.5.
  return std::max(GetScreenRect().height, kMinRowsHeight) / LineDivisor();
}

void TextListboxWidget::ClearItems() {
  std::vector<Row> dropped;
  {
    CriticalSectionGuard guard(lock_);
    // The swap empties the list in one step and leaves the old rows in the local vector, to be
    // destroyed later.
    dropped.swap(rows_);
    // Reset in the same locked section as the swap, so another thread holding the lock does not
    // find a selection that points into the emptied rows.
    SetSelectionFields(-1, -1);
    SetFirstRowField(0);
    UpdateScrollBar();
  }
  // The cells' item data goes outside the lock: releasing script objects may run script.
  dropped.clear();
  SelectCell(-1, -1);
}

void TextListboxWidget::RemoveRow(int32_t row) {
  Row dropped;
  {
    CriticalSectionGuard guard(lock_);
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    // The row is moved out first, so erase has no cells left to destroy and their item data is
    // released by the clear after the lock.
    dropped = std::move(rows_[static_cast<size_t>(row)]);
    rows_.erase(rows_.begin() + row);
    UpdateScrollBar();
  }
  dropped.clear();
  const int32_t selected = GetSelectedRow();
  if (selected < 0) return;
  // Removing the selected row ends the selection. Removing one above it moves the index down to
  // keep the same row: with 5 selected, removing 2 selects 4.
  if (row == selected) {
    SelectCell(-1, -1);
  } else if (row < selected) {
    SelectCell(selected - 1, GetSelectedColumn());
  }
}

void TextListboxWidget::OnCellClick(int32_t column, float local_x, float local_y) {
  // The title row's height rule, not the drawn row height.
  const float q = std::trunc(GetScreenRect().height / LineDivisor() + 2.0f);
  // In a list 200 high with a divisor of 10, q is 22. A click at 50 with first row 4 gives 50 / 22
  // + 4, about 6.3, so row 6.
  int32_t row = SaturatingCast<int32_t>(local_y / q + static_cast<float>(GetFirstRow()));
  const auto last = static_cast<int32_t>(GetRowCount()) - 1;
  // The lower bound is applied before the upper one. In an empty list last is -1, so the result is
  // -1 and the selection is cleared.
  row = std::min(std::max(row, 0), last);
  SelectCell(row, column);
}

void TextListboxWidget::LoadFromSource(BaseContainer* source) {
  SimpleListboxWidget::LoadFromSource(source);
  if (GetWorkspace() != nullptr) Update();
  // Loading ends with an empty list, so rows added earlier do not survive it.
  ClearItems();
}

bool TextListboxWidget::OnEvent(WidgetEvent& event) {
  if (event.IsA(WidgetEventSliderChange::kClassHash) && event.widget == this && !IsEmpty()) {
    const float value = static_cast<WidgetEventSliderChange&>(event).value;
    const auto count = static_cast<int32_t>(GetRowCount());
    const int32_t visible = FullVisibleRows();
    // The slider value is a share of the rows that do not fit: 100 rows with 10 visible and a
    // value of 0.5 start at row 45. When the rows fit, the list starts at 0.
    SetFirstRow(visible < count
                    ? SaturatingRound<int32_t>(static_cast<float>(count - visible) * value)
                    : 0);
  }
  return SimpleListboxWidget::OnEvent(event);
}

bool TextListboxWidget::OnMouseWheel(WidgetEventMouseWheel& event) {
  if (!IsEnabled() || event.widget != this || IsEmpty()) return false;
  const auto last = static_cast<int32_t>(GetRowCount()) - 1;
  const int32_t selected = GetSelectedRow();
  // A wheel value of zero or less moves down, a positive one up. With nothing selected (-1),
  // either direction selects row 0. At an end of the list the row stays the same and the event is
  // reported as not handled.
  const int32_t row =
      event.wheel <= 0.0f ? std::max(std::min(selected + 1, last), 0) : std::max(selected - 1, 0);
  if (row == selected) return false;
  // The reference keeps the list box in memory across SelectCell, so IsDying can still be asked
  // afterwards; a dying list box is not scrolled.
  RefPtr<Widget> hold(this);
  SelectCell(row, GetSelectedColumn());
  if (!IsDying()) EnsureVisible(row);
  return true;
}

void TextListboxWidget::Draw(WidgetDrawContext* context) {
  if (context == nullptr) return;
  // The base class must draw before the lines below, as the highlight and the cells are placed by
  // the column rectangles that drawing the frame stores.
  SimpleListboxWidget::Draw(context);
  CriticalSectionGuard guard(lock_);
  UpdateScrollBar();
  if (const WidgetStyle* style = GetStyle()) {
    const uint32_t colour = PackWidgetColour(context->colour);
    const bool disabled = (context->widget_flags & kDrawFlagDisabled) != 0;
    DrawHighlight(*context, disabled ? kDisabled : kNormal, colour, GetRowHeight());
    auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
    // The fade is the top byte of the returned value, from 0 to 255. Without a workspace it is 0
    // and the focus highlight is left out.
    const uint32_t fade = workspace != nullptr ? workspace->GetFocusFadeAlpha(this) >> 24 : 0;
    if (style->GetStateItemCount(kFocus) != 0 && fade != 0) {
      DrawHighlight(*context, kFocus, FadedColour(colour, fade), GetRowHeight());
    }
  }
  if (GetFontProperties().font != nullptr) DrawCells(*context);
}

// Reads the rows without locking; Draw calls it with the lock held.
void TextListboxWidget::DrawCells(WidgetDrawContext& context) {
  const FontProperties& properties = GetFontProperties();
  const float size = GetScreenRect().height / LineDivisor();
  const float row_height = GetRowHeight();
  const bool disabled = (context.widget_flags & kDrawFlagDisabled) != 0;
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginTextPrimitive(properties, 0, nullptr, identity);
  const int32_t first = std::max(GetFirstRow(), 0);
  for (uint32_t column = 0; column < GetColumnCount(); ++column) {
    WidgetRect rect = GetColumn(column).rect;
    if (IsClippingChildren()) rect = IntersectRects(rect, context.clip_rect);
    float offset = 1.0f;
    // Stops at the first row that would start at or below the column's bottom, so the cost depends
    // on the visible rows and not on the length of the list.
    for (size_t row = static_cast<size_t>(first); row < rows_.size() && offset < rect.height;
         ++row) {
      const Row& cells = rows_[row];
      const Cell* cell = column < cells.size() ? cells[column].get() : nullptr;
      if (cell != nullptr && !cell->text.IsEmpty()) {
        context.DrawText(properties, {rect.x, rect.y + offset}, size, cell->text.c_str(),
                         static_cast<int32_t>(cell->text.Length()),
                         disabled ? properties.style.disabled_color : cell->colour, 0.0f);
      }
      // Empty cells advance the offset as well, so rows line up across columns. Truncation keeps
      // each text on a whole pixel: a row height of 20.5 gives 1, 21, 41.
      offset = std::trunc(offset + row_height);
    }
  }
  context.EndTextPrimitive(properties);
}

}  // namespace tsr
