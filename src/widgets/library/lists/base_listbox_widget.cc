/*
 * Turns mouse, focus, key and controller input into selection and scroll events, and keeps the
 * fields behind them. Press, move and release share the drag state: a press on the thumb arms a
 * drag, moves carry the thumb along, and the release raises a click before the drag ends. Other
 * presses are matched to a column rectangle and handed to OnCellClick, which the derived kinds
 * answer. The track's geometry is built from the style's image sizes. For rows of one height, the
 * last methods convert between item height, first row and thumb.
 */
#include "widgets/library/lists/base_listbox_widget.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "widgets/events/widget_event.h"
#include "widgets/imageset/image_set.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/lists/base_listbox_widget_class.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// Edges count as inside on all four sides, so a point on the line between two adjoining rectangles
// lies in both.
bool Inside(const WidgetRect& r, float x, float y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

}  // namespace

BaseListboxWidget::BaseListboxWidget() {
  columns_.resize(1);
}

BaseListboxWidget::~BaseListboxWidget() {
  // Otherwise the input manager would be left with a listener pointer to a destroyed list.
  GiveUpKeyboard();
}

void BaseListboxWidget::GiveUpKeyboard() {
  InputManager* input = GetInputManager();
  // Clears the listener just when it is this list; another widget that has taken the keyboard
  // since keeps it.
  if (input != nullptr && input->GetKeyboardListener() == this) input->SetKeyboardListener(nullptr);
}

void BaseListboxWidget::SetColumnCount(uint32_t count) {
  count = std::min(count, kMaxListboxColumns);
  // The selection moves to the last column left: with column 3 selected, a count of 2 selects 1
  // and a count of 0 gives −1. A selection of −1 stays −1.
  if (count == 0 || selected_column_ >= static_cast<int32_t>(count)) {
    selected_column_ = static_cast<int32_t>(count) - 1;
  }
  columns_.resize(count);
}

void BaseListboxWidget::SetFirstRow(int32_t row) {
  // The hook runs for a real change only. The row is stored without a range check.
  if (row == first_row_) return;
  first_row_ = row;
  OnFirstRowChanged(row);
}

void BaseListboxWidget::SetLines(int32_t lines) {
  // Zero is allowed because LineDivisor turns it into 1.
  lines_ = std::clamp(lines, 0, kMaxLines);
}

void BaseListboxWidget::SetThumb(float size, float position) {
  thumb_size_ = std::clamp(size, 0.0f, 1.0f);
  scroll_position_ = std::clamp(position, 0.0f, 1.0f);
}

bool BaseListboxWidget::SelectCell(int32_t row, int32_t column) {
  const int32_t old_row = selected_row_;
  const int32_t old_column = selected_column_;
  // The fields change before the event goes out, so a handler that asks the list already sees the
  // new selection.
  selected_row_ = row;
  selected_column_ = column;
  // A handler may drop the last reference to the list; this one keeps it alive until the dispatch
  // returns. Callers that use the list afterwards need a hold of their own.
  RefPtr<Widget> hold(this);
  WidgetEventItemSelected event(this, 0, 0, row, column, old_row, old_column);
  return DispatchEvent(event);
}

bool BaseListboxWidget::SelectRow(int32_t row) {
  if (row < 0 || static_cast<uint32_t>(row) >= GetRowCount()) return false;
  return SelectCell(row, 0);
}

void BaseListboxWidget::MoveThumbTo(float y) {
  const WidgetRect track = ScrollTrack();
  const float t = track.height * thumb_size_;
  // A thumb as long as its track (the content fits) has no room to move.
  const float room = track.height - t;
  // Example: a track at 100 with height 200 and a thumb size of 0.25 gives t = 50 and room = 150;
  // y = 200 gives (200 − 100 − 25) / 150 = 0.5.
  const float position =
      room > 0.0f ? std::clamp((y - track.y - t * 0.5f) / room, 0.0f, 1.0f) : 0.0f;
  scroll_position_ = position;
  RefPtr<Widget> hold(this);
  WidgetEventSliderChange event(this, 0, 0, position);
  DispatchEvent(event);
}

float BaseListboxWidget::PartWidth(int32_t state, int32_t part) const {
  const WidgetStyle* style = GetStyle();
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  const ImageSetEntry* entry =
      set != nullptr ? set->GetEntry(style->GetStateImage(state, part)) : nullptr;
  return entry != nullptr ? entry->width : 0.0f;
}

float BaseListboxWidget::PartHeight(int32_t state, int32_t part) const {
  const WidgetStyle* style = GetStyle();
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  const ImageSetEntry* entry =
      set != nullptr ? set->GetEntry(style->GetStateImage(state, part)) : nullptr;
  return entry != nullptr ? entry->height : 0.0f;
}

WidgetRect BaseListboxWidget::ScrollTrack() const {
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), 0);
  if (GetStyle() == nullptr) return r;
  const int32_t s = IsEnabled() ? kNormal : kDisabled;
  float top = r.y;
  if (title_visible_) {
    // The title takes one line's share of the height plus its frame: 200 pixels at 5 lines give 40
    // before the image heights are added.
    top = r.y + r.height / LineDivisor() + PartHeight(s, kHeaderLeftTop) + 2.0f +
          PartHeight(s, kHeaderLeftBottom);
  }
  const float right = PartWidth(s, kRightTop);
  const float cap = PartHeight(s, kLeftTop);
  // The track runs between the two corner images. With r.y = 10, height 200, no title and corners
  // 8 high, it starts at 18 and is 184 high, so it ends at 202.
  return {r.x + r.width - right, top + cap, right,
          r.y + r.height - top - (cap + PartHeight(s, kLeftBottom))};
}

int32_t BaseListboxWidget::ColumnAt(float x, float y) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    // The first match wins, so a point on a shared edge goes to the column with the lower index.
    if (Inside(columns_[i].rect, x, y)) return static_cast<int32_t>(i);
  }
  return -1;
}

bool BaseListboxWidget::ClickCellAt(int32_t x, int32_t y) {
  const auto px = static_cast<float>(x);
  const auto py = static_cast<float>(y);
  const int32_t column = ColumnAt(px, py);
  if (column < 0) return false;
  const WidgetRect rect = columns_[static_cast<size_t>(column)].rect;
  // The position is passed relative to the column's top left corner.
  OnCellClick(column, px - rect.x, py - rect.y);
  return true;
}

void BaseListboxWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The indices below belong to the list box's own variables, so a source of another class is not
  // read with them.
  if (source_class == nullptr || !source_class->IsA(BaseListboxWidgetClass::kClassHash)) return;
  using C = BaseListboxWidgetClass;
  title_visible_ = source->GetValue<VariableType::kBoolean>(C::title_visible_index);
  const char* columns = source->GetValue<VariableType::kString>(C::columns_index);
  SetLines(source->GetValue<VariableType::kInteger>(C::lines_index));
  highlight_row_ = source->GetValue<VariableType::kBoolean>(C::highlight_row_index);
  std::vector<ListboxColumn> parsed = ParseListboxColumns(columns != nullptr ? columns : "", *this);
  // Going through zero also resets the selected column to −1, and the second call leaves it there.
  SetColumnCount(0);
  // The kinds keep per-column data: they hear of the new count through their own operation.
  const auto count = static_cast<uint32_t>(parsed.size());
  SetColumnCount(count);
  // Replaces the empty columns only after the derived kinds have prepared their data for the new
  // count.
  columns_ = std::move(parsed);
  ApplyLayoutFontProperties(GetFontProperties(),
                            source->GetValue<VariableType::kObject>(C::font_properties_index),
                            GetWidgetManager());
  // Comes after the layout's font properties, so a font set there wins. Without a manager the font
  // stays null.
  if (GetFontProperties().font == nullptr) {
    if (WidgetManager* manager = GetWidgetManager()) {
      GetFontProperties().SetFont(manager->GetDefaultFont());
    }
  }
  BindSourceCallback(WidgetEventSliderChange::kClassHash, source, C::on_slider_change_index);
  BindSourceCallback(WidgetEventItemSelected::kClassHash, source, C::on_item_selected_index);
}

void BaseListboxWidget::RemoveAllHandlers() {
  UIWidget::RemoveAllHandlers();
  GiveUpKeyboard();
}

bool BaseListboxWidget::OnEvent(WidgetEvent& event) {
  // A double click on the title row or the scroll bar goes no further.
  if (event.IsA(WidgetEventMouseDoubleClick::kClassHash) && event.widget == this &&
      ColumnAt(static_cast<float>(event.x), static_cast<float>(event.y)) < 0) {
    return true;
  }
  return UIWidget::OnEvent(event);
}

bool BaseListboxWidget::OnFocus(WidgetEventFocus& event) {
  // Focus events of child widgets arrive here too; only the list's own focus takes the keyboard.
  if (event.widget != this) return false;
  if (InputManager* input = GetInputManager()) input->SetKeyboardListener(this);
  return false;
}

bool BaseListboxWidget::OnFocusLost(WidgetEventFocusLost& event) {
  if (event.widget == this) GiveUpKeyboard();
  return false;
}

bool BaseListboxWidget::OnKeyDown(uint32_t key, uint32_t /*modifiers*/) {
  RefPtr<Widget> hold(this);
  WidgetEventKeyDown event(this, 0, 0, key);
  return DispatchEvent(event);
}

// Presses and moves over cell widgets come up from them.
bool BaseListboxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabled()) return false;
  // Clears a drag left over from a press whose release did not finish it.
  thumb_dragging_ = false;
  if (event.button == 0) {
    left_held_ = true;
    // The moves of a held button come back here, wherever the pointer goes.
    if (WidgetManager* manager = GetWidgetManager()) manager->SetMouseCapture(this);
  }
  const WidgetRect track = ScrollTrack();
  const auto x = static_cast<float>(event.x);
  const auto y = static_cast<float>(event.y);
  if (Inside(track, x, y)) {
    const float t = track.height * thumb_size_;
    const float o = (track.height - t) * scroll_position_;
    const float offset = y - track.y;
    if (offset >= o && offset <= o + t) {
      thumb_dragging_ = true;
      // Keeps the distance from the thumb's centre to the pointer, so the thumb does not jump when
      // grabbed. With height 200, size 0.25 and position 0.5, o is 75 and the centre 100; a press
      // at 90 stores −10, and MoveThumbTo then gets 100 again.
      grab_offset_ = offset - (t * 0.5f + o);
    }
    // A press beside the thumb moves nothing yet; OnClick does that on release.
    return false;
  }
  RefPtr<Widget> hold(this);
  ClickCellAt(event.x, event.y);
  return false;
}

bool BaseListboxWidget::OnMouseMove(WidgetEventMouseMove& event) {
  if (!IsEnabled()) return false;
  WidgetManager* manager = GetWidgetManager();
  const bool pressed_here =
      manager != nullptr && manager->GetPressedWidget(0) == this && left_held_;
  RefPtr<Widget> hold(this);
  if (thumb_dragging_) {
    // A drag lasts as long as the left button is held here; a missed release ends it at the next
    // move.
    if (!pressed_here) {
      thumb_dragging_ = false;
      return false;
    }
    MoveThumbTo(static_cast<float>(event.y) - grab_offset_);
    return false;
  }
  // The selection follows a held button.
  if (pressed_here) ClickCellAt(event.x, event.y);
  return false;
}

bool BaseListboxWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  // Done before the checks for a disabled list, as is letting go of the capture, so that a list
  // disabled during a press does not stay held.
  if (event.button == 0) left_held_ = false;
  WidgetManager* manager = GetWidgetManager();
  if (event.button == 0 && manager != nullptr && manager->GetMouseCapture() == this) {
    manager->SetMouseCapture(nullptr);
  }
  if (!IsEnabled() || manager == nullptr || manager->GetPressedWidget(event.button) != this) {
    return false;
  }
  // thumb_dragging_ is written after the dispatch, so the list has to outlive its click handlers.
  RefPtr<Widget> hold(this);
  // Raised while a drag still counts, so that the release ending one moves nothing.
  WidgetEventClick click(this, event.x, event.y, event.button);
  DispatchEvent(click);
  thumb_dragging_ = false;
  return false;
}

bool BaseListboxWidget::OnClick(WidgetEventClick& event) {
  // A set thumb_dragging_ means that this click comes from the release of a drag.
  if (!IsEnabled() || event.widget != this || thumb_dragging_) return false;
  const auto y = static_cast<float>(event.y);
  if (!Inside(ScrollTrack(), static_cast<float>(event.x), y)) return false;
  MoveThumbTo(y);
  return false;
}

bool BaseListboxWidget::OnController(WidgetEventController& event) {
  if (IsEnabled() && event.widget == this && event.state == 1 && !IsEmpty() &&
      (event.control == ControlID::UP || event.control == ControlID::DOWN)) {
    const auto last = static_cast<int32_t>(GetRowCount()) - 1;
    // With nothing selected (−1), both directions give row 0.
    const int32_t row = event.control == ControlID::UP
                            ? std::max(selected_row_ - 1, 0)
                            : std::max(std::min(selected_row_ + 1, last), 0);
    // At either end of the list the row does not change, and the event goes on to the base class.
    if (row != selected_row_) {
      RefPtr<Widget> hold(this);
      SelectCell(row, selected_column_);
      // The selection handlers may have closed the list.
      if (!IsDying()) EnsureVisible(row);
      return true;
    }
  }
  return UIWidget::OnController(event);
}

void SimpleListboxWidget::UpdateScrollBar() {
  const float row_height = GetRowHeight();
  // Written as a negation so that a NaN height also ends here, with a full thumb at the top.
  if (!(row_height > 0.0f)) {
    SetThumb(1.0f, 0.0f);
    return;
  }
  // Rows that fit, as a fraction. Height 90 with rows of 20 gives 4.5; for 10 rows the size is 90
  // / 200 = 0.45 and the range 5.5, so first row 3 stands at about 0.55. First row 6 would give
  // 1.09, which SetThumb cuts to 1.
  const float r = GetItemsHeight() / row_height;
  const float content = GetContentHeight();
  const float size = content > row_height * r ? row_height * r / content : 1.0f;
  const float range = static_cast<float>(GetRowCount()) - r;
  const float position = range > 0.0f ? static_cast<float>(GetFirstRow()) / range : 0.0f;
  SetThumb(size, position);
}

int32_t SimpleListboxWidget::FullVisibleRows() {
  const float row_height = GetRowHeight();
  if (!(row_height > 0.0f)) return 0;
  // A tiny row height can give a quotient beyond int32_t, hence the saturating cast. A height of
  // 90 with rows of 20 gives 4 here and 5 in PartlyVisibleRows.
  return SaturatingCast<int32_t>(std::floor(GetItemsHeight() / row_height));
}

int32_t SimpleListboxWidget::PartlyVisibleRows() {
  const float row_height = GetRowHeight();
  if (!(row_height > 0.0f)) return 0;
  return SaturatingCast<int32_t>(std::ceil(GetItemsHeight() / row_height));
}

void SimpleListboxWidget::EnsureVisible(int32_t row) {
  if (row < 0 || static_cast<uint32_t>(row) >= GetRowCount()) return;
  const int32_t first = GetFirstRow();
  int32_t new_first = first;
  if (row < first) {
    new_first = row;
  } else {
    if (row <= first + FullVisibleRows() - 1) return;
    // Scrolls just far enough for the row to be the last full one: with 4 full rows and first row
    // 0, row 6 gives first row 3, showing 3 to 6.
    new_first = row - FullVisibleRows() + 1;
    if (new_first == first) return;
  }
  // Set directly instead of through SetFirstRow, so that the scroll bar is up to date before the
  // hook runs.
  SetFirstRowField(new_first);
  UpdateScrollBar();
  OnFirstRowChanged(new_first);
}

}  // namespace tsr
