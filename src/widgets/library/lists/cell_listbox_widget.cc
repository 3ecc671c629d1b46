/*
 * Keeps one stack of child widgets per column, in contents_, which runs parallel to the base's
 * columns. An entry's slide_offset is the distance between its slot and where it is shown;
 * dragging and key swaps set it, ArrangeChildren adds it to the position, and LayoutCells shrinks
 * it draw by draw. A press on a cell marks a candidate, the first move starts the drag, later
 * moves reorder the column, and release, leaving or loss of focus ends it. Selection events come
 * back through OnEvent, which passes them to the cells as states.
 */
#include "widgets/library/lists/cell_listbox_widget.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/library/lists/base_listbox_widget_class.h"
#include "widgets/library/lists/cell_listbox_properties.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// A slide of `offset` after `dt` seconds: a tenth of the way per two hundredths of a second,
// at least half a pixel, and 0 once it crosses 0.
float SlideTowardsZero(float offset, float dt) {
  // The step grows with the distance left and the time passed: 40 pixels after 0.01 s give 4 × 2 =
  // 8, leaving 32. After 0.1 s the step would be 80, which crosses 0 and ends the slide.
  float step = (offset - 0.9f * offset) * (200.0f * dt);
  // Steps in proportion to the distance would shrink without end; the half pixel makes the slide
  // arrive. An offset of 2 after 0.01 s would move 0.4 and moves 0.5.
  if (std::fabs(step) < 0.5f) step = step > 0.0f ? 0.5f : -0.5f;
  const float next = offset - step;
  // Gives an exact 0, which LayoutCells compares with to see that a slide is over.
  if (next == 0.0f || (next > 0.0f) != (offset > 0.0f)) return 0.0f;
  return next;
}

uint32_t FadedColour(uint32_t colour, uint32_t fade) {
  // Adding 255 before the shift keeps full values full: 255 × 255 + 255 = 65280, and 65280 >> 8 =
  // 255. A fade of 0 gives 0.
  const uint32_t alpha = std::min<uint32_t>(255, ((colour >> 24) * fade + 255) >> 8);
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

double SteadySeconds() {
  // A steady clock does not jump when the system time is set, so the difference between two draws
  // is not negative.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CellListboxWidget::CellListboxWidget() : clock_(&SteadySeconds) {
  // Matches the single column the base class starts with.
  contents_.push_back(std::make_unique<ListboxColumnContent>());
}

CellListboxWidget::~CellListboxWidget() = default;

ListboxCell* CellListboxWidget::AddCell(int32_t column, std::unique_ptr<ListboxCell> entry) {
  // A refused entry is destroyed together with the unique_ptr.
  if (entry == nullptr || !entry->widget || column < 0 ||
      static_cast<size_t>(column) >= contents_.size()) {
    return nullptr;
  }
  ListboxColumnContent& content = *contents_[static_cast<size_t>(column)];
  if (content.Count() >= kMaxCellsPerColumn) return nullptr;
  Widget* widget = entry->widget.Get();
  // A widget without a height gets its natural size, so that the stacking below has a height to
  // work with.
  if (widget->GetScreenRect().height <= 0.0f) {
    const Vector2 natural = widget->Measure({0.0f, 0.0f}, 0);
    widget->SetScreenRect({0.0f, 0.0f, natural.x, natural.y});
  }
  // The plain pointer is taken before the entry is moved into the column.
  ListboxCell* added = entry.get();
  {
    CriticalSectionGuard guard(lock_);
    content.entries.push_back(std::move(entry));
    content.Restack();
  }
  // Adding a child raises events: the entry is in place before.
  RefPtr<Widget> hold(widget);
  // A widget that already is a child of this list is not added again.
  if (widget->GetParent() != this) AddChild(widget);
  if (IsDying()) return nullptr;
  UpdateScrollBar();
  LayoutCells(false, 0.0f);
  InvalidateLayout();
  // A handler may have emptied the list while the child was added; the entry is then gone, and
  // null is returned.
  return GetCellCount(column) > 0 ? added : nullptr;
}

ListboxCell* CellListboxWidget::AddCell(int32_t column, Widget* widget) {
  if (widget == nullptr) return nullptr;
  return AddCell(column, std::make_unique<ListboxCell>(widget));
}

ListboxCell* CellListboxWidget::GetCell(int32_t row, int32_t column) {
  if (column < 0 || static_cast<size_t>(column) >= contents_.size()) return nullptr;
  ListboxColumnContent& content = *contents_[static_cast<size_t>(column)];
  if (row < 0 || row >= content.Count()) return nullptr;
  // The column keeps ownership. The pointer survives reordering, since the entries are held by
  // unique_ptr, but not DropAllEntries.
  return content.entries[static_cast<size_t>(row)].get();
}

int32_t CellListboxWidget::GetCellCount(int32_t column) const {
  if (column < 0 || static_cast<size_t>(column) >= contents_.size()) return 0;
  return contents_[static_cast<size_t>(column)]->Count();
}

bool CellListboxWidget::IsEmpty() {
  return std::all_of(contents_.begin(), contents_.end(),
                     [](const auto& content) { return content->IsEmpty(); });
}

uint32_t CellListboxWidget::GetRowCount() {
  int32_t most = 0;
  // The longest column sets the row count, so GetCell can return null for a valid row in a shorter
  // column.
  for (const auto& content : contents_) most = std::max(most, content->Count());
  return static_cast<uint32_t>(most);
}

void CellListboxWidget::DropAllEntries() {
  // The entries move here under the lock and are destroyed on return, after their widgets have
  // been removed as children.
  std::vector<std::unique_ptr<ListboxCell>> dropped;
  {
    CriticalSectionGuard guard(lock_);
    for (auto& content : contents_) {
      for (auto& entry : content->entries) dropped.push_back(std::move(entry));
      content->entries.clear();
      content->content_height = 0.0f;
    }
    // The drag pointers refer to entries about to be destroyed, so they are cleared under the same
    // lock.
    drag_candidate_ = nullptr;
    dragged_ = nullptr;
    drag_column_ = -1;
    drag_direction_ = 0;
  }
  // Removing children raises events; the contents no longer name them.
  RefPtr<Widget> hold(this);
  for (auto& entry : dropped) {
    Widget* widget = entry->widget.Get();
    // A handler of an earlier removal may have given the widget another parent; it then stays
    // there.
    if (widget != nullptr && widget->GetParent() == this) RemoveChild(widget);
  }
}

void CellListboxWidget::SetColumnCount(uint32_t count) {
  // Runs first because it limits the count, and the loop below goes by the resulting column count.
  // The cells are not kept, even for columns that remain.
  SimpleListboxWidget::SetColumnCount(count);
  // Comes before the guard, so that the events of removed children are not raised under this lock.
  DropAllEntries();
  CriticalSectionGuard guard(lock_);
  contents_.clear();
  for (uint32_t i = 0; i < GetColumnCount(); ++i) {
    contents_.push_back(std::make_unique<ListboxColumnContent>());
  }
}

void CellListboxWidget::ClearItems() {
  // Sets the fields directly, so clearing raises no WidgetEventItemSelected. Selection and first
  // row are reset before the children go, so handlers of the removal find no selected row.
  SetSelectionFields(-1, -1);
  SetFirstRowField(0);
  ResetScroll();
  DropAllEntries();
  UpdateScrollBar();
}

void CellListboxWidget::OnFirstRowChanged(int32_t first_row) {
  // Changes which cells are visible; the invalidated layout then gives them their positions.
  LayoutCells(false, 0.0f);
  InvalidateLayout();
}

// Shows the cells in the visible range and moves their slides on by `dt` seconds. With
// `keep_hidden` set, cells outside the range keep the visibility they have.
void CellListboxWidget::LayoutCells(bool keep_hidden, float dt) {
  if (IsEmpty()) return;
  bool moved = false;
  Widget* focused = nullptr;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) {
    focused = workspace->GetFocusedWidget();
  }
  for (auto& content : contents_) {
    int32_t first = 0;
    int32_t last = -1;
    VisibleRange(*content, &first, &last);
    // The range can reach past a short column; an empty one gets last = −1.
    last = std::min(last, content->Count() - 1);
    for (int32_t i = 0; i < content->Count(); ++i) {
      ListboxCell& entry = *content->entries[static_cast<size_t>(i)];
      Widget* widget = entry.widget.Get();
      const bool inside = i >= first && i <= last;
      if (!inside) {
        if (!keep_hidden) widget->SetVisible(false);
        continue;
      }
      widget->SetVisible(true);
      // The dragged cell follows the pointer, so its offset must not shrink here.
      if (!reorder_ || &entry == dragged_) continue;
      if (entry.slide_offset != 0.0f) {
        entry.slide_offset = SlideTowardsZero(entry.slide_offset, dt);
        moved = true;
        // A cell raised above its neighbours for the slide goes back to their level on arrival.
        if (entry.slide_offset == 0.0f && widget->GetZOrder() != 0) widget->SetZOrder(0);
      }
      // In a list that can be reordered, DISABLED marks a cell being carried. Other visible cells
      // lose the flag here, except the focused one, which the DRAG control may still be holding.
      if (!widget->IsEnabled() && widget != focused) widget->ClearFlags(WidgetFlags::DISABLED);
    }
  }
  // Once the slides are over, no further layout is requested from here.
  if (moved) InvalidateLayout();
}

void CellListboxWidget::LoadFromSource(BaseContainer* source) {
  SimpleListboxWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class != nullptr && source_class->IsA(SimpleListboxWidgetClass::kClassHash)) {
    ReadCellListboxProperties(*source, &item_spacing_, &item_offset_left_, &item_offset_top_);
  }
  // The base puts the parsed columns in place directly; this call sizes contents_ to match them
  // and leaves the cells empty.
  SetColumnCount(GetColumnCount());
  LayoutCells(false, 0.0f);
}

void CellListboxWidget::ArrangeChildren() {
  const ColumnGeometry geometry = ComputeColumns(GetScreenRect(), kNormal);
  const auto offset_left = static_cast<float>(item_offset_left_);
  // Checks both sizes, since contents and computed rectangles come from different places.
  for (size_t c = 0; c < contents_.size() && c < geometry.rects.size(); ++c) {
    ListboxColumnContent& content = *contents_[c];
    const WidgetRect& column = geometry.rects[c];
    const float width = std::max(column.width - offset_left, 0.0f);
    // Heights first: the stacking follows them.
    for (auto& entry : content.entries) {
      Widget* widget = entry->widget.Get();
      const float height = widget->Measure({width, column.height}, 1).y;
      // The y of 0 is a placeholder; the second loop sets the real one once all heights are known.
      widget->SetScreenRect({column.x + offset_left, 0.0f, width, height});
    }
    content.Restack();
    for (auto& entry : content.entries) {
      Widget* widget = entry->widget.Get();
      WidgetRect rect = widget->GetScreenRect();
      // EntryTop is relative to the column. A column at 100, an entry top of 40 and an offset of
      // −20 show the cell at 120; it reaches 140 as the offset goes to 0.
      rect.y = column.y + EntryTop(*entry) + entry->slide_offset;
      widget->SetScreenRect(rect);
    }
  }
}

void CellListboxWidget::Draw(WidgetDrawContext* context) {
  if (context == nullptr) return;
  // Seconds since this list's last draw, at most a tenth: slides animate as frames draw. Each
  // list keeps its own: lists drawn in the same frame all move on.
  const double now = clock_();
  // The first draw has no predecessor and counts as 0 seconds.
  const float dt =
      last_draw_ < 0.0 ? 0.0f : std::clamp(static_cast<float>(now - last_draw_), 0.0f, 0.1f);
  last_draw_ = now;
  SimpleListboxWidget::Draw(context);
  CriticalSectionGuard guard(lock_);
  if (const WidgetStyle* style = GetStyle()) {
    const uint32_t colour = PackWidgetColour(context->colour);
    const bool disabled = (context->widget_flags & kDrawFlagDisabled) != 0 || !IsEnabled();
    DrawCellHighlight(*context, disabled ? kDisabled : kNormal, colour);
    auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
    const uint32_t fade = workspace != nullptr ? workspace->GetFocusFadeAlpha(this) >> 24 : 0;
    // The focus highlight goes over the normal one, with its alpha scaled by the workspace's focus
    // fade.
    if (style->GetStateItemCount(kFocus) != 0 && fade != 0) {
      DrawCellHighlight(*context, kFocus, FadedColour(colour, fade));
    }
  }
  UpdateScrollBar();
  // LayoutCells calls into the child widgets, so it runs outside the lock, as those calls do in
  // AddCell and DropAllEntries.
  guard.Leave();
  // The drawing fixed the rows that show; cells sliding into place move on with the frames.
  LayoutCells(false, dt);
}

bool CellListboxWidget::FocusInside(const Widget* widget) const {
  // The list itself counts as inside, and null as outside.
  for (const Widget* w = widget; w != nullptr; w = w->GetParent()) {
    if (w == this) return true;
  }
  return false;
}

void CellListboxWidget::SetSelectionState(int32_t row, int32_t column, int32_t state) {
  if (ListboxCell* entry = GetCell(row, column)) entry->SetSelectionState(state);
}

bool CellListboxWidget::OnEvent(WidgetEvent& event) {
  // Selection events of other widgets, such as a list inside a cell, are not this list's own.
  if (event.widget == this && event.IsA(WidgetEventItemSelected::kClassHash)) {
    const auto& selected = static_cast<WidgetEventItemSelected&>(event);
    // Rows outside the list have no entry to tell.
    SetSelectionState(selected.oldRow, selected.oldColumn, ListboxCell::kNotSelected);
    int32_t state = ListboxCell::kSelected;
    auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
    Widget* focused = workspace != nullptr ? workspace->GetFocusedWidget() : nullptr;
    if (GetSelectedRow() < 0) {
      state = ListboxCell::kNotSelected;
    } else if (focused != nullptr && (focused == this || focused->GetParent() == this)) {
      state = ListboxCell::kSelectedFocused;
    }
    // The old cell was told first, so a cell that is selected again ends up selected.
    SetSelectionState(selected.row, selected.column, state);
  } else if (event.widget == this && event.IsA(WidgetEventSliderChange::kClassHash)) {
    ScrollTo(static_cast<WidgetEventSliderChange&>(event).value);
  }
  return SimpleListboxWidget::OnEvent(event);
}

void CellListboxWidget::SwapForKeys(int32_t from, int32_t to) {
  const int32_t column = GetSelectedColumn();
  if (column < 0 || static_cast<size_t>(column) >= contents_.size()) return;
  ListboxColumnContent& content = *contents_[static_cast<size_t>(column)];
  if (from < 0 || to < 0 || from >= content.Count() || to >= content.Count()) return;
  // References to the cells, not to their slots, so both still name the same cells after the swap
  // below.
  ListboxCell& moving = *content.entries[static_cast<size_t>(from)];
  ListboxCell& other = *content.entries[static_cast<size_t>(to)];
  const float row_height =
      GetRowHeight() > 0.0f ? GetRowHeight() : other.widget->GetScreenRect().height;
  const int32_t first = GetFirstRow();
  // When the target row is out of view the list scrolls to it, so the cell is placed without a
  // slide.
  const bool target_visible = to >= first && to < first + PartlyVisibleRows();
  // The offset cancels the change of slot, so the cell starts where it was. From row 3 to 2 with
  // rows of 20, its slot moves from 60 to 40, and +20 shows it at 60 again.
  moving.slide_offset = !target_visible ? 0.0f : (to < from ? row_height : -row_height);
  moving.widget->SetZOrder(moving.slide_offset != 0.0f ? 1 : 0);
  if (other.widget->GetZOrder() != 0) other.widget->SetZOrder(0);
  std::swap(content.entries[static_cast<size_t>(from)], content.entries[static_cast<size_t>(to)]);
  content.Restack();
  InvalidateLayout();
}

bool CellListboxWidget::OnController(WidgetEventController& event) {
  if (!IsEnabled() || event.widget != this) return SimpleListboxWidget::OnController(event);
  // Holding the DRAG control raises and disables the selected cell; releasing it undoes both. The
  // move itself comes from the UP and DOWN presses handled below.
  if (event.control == ControlID::DRAG && reorder_) {
    if (ListboxCell* entry = GetCell(GetSelectedRow(), std::max(GetSelectedColumn(), 0))) {
      const bool pressed = event.state == 1;
      entry->widget->SetZOrder(pressed ? 1 : 0);
      if (pressed) {
        entry->widget->SetFlags(WidgetFlags::DISABLED);
      } else {
        entry->widget->ClearFlags(WidgetFlags::DISABLED);
      }
    }
    return SimpleListboxWidget::OnController(event);
  }
  WidgetManager* manager = GetWidgetManager();
  const bool reorder_keys = reorder_ && manager != nullptr &&
                            (manager->GetInputStateBits() & WidgetManager::kReorderKeys) != 0;
  if (!reorder_keys || event.state != 1 || IsEmpty() ||
      (event.control != ControlID::UP && event.control != ControlID::DOWN)) {
    return SimpleListboxWidget::OnController(event);
  }
  const int32_t from = GetSelectedRow();
  const auto last = static_cast<int32_t>(GetRowCount()) - 1;
  const int32_t to = event.control == ControlID::UP ? std::max(from - 1, 0)
                                                    : std::max(std::min(from + 1, last), 0);
  // At either end there is nothing to swap with, and the base class decides.
  if (to == from) return SimpleListboxWidget::OnController(event);
  RefPtr<Widget> hold(this);
  // Swaps before selecting, so that the event finds the moved cell at row `to` and the displaced
  // one at `from`. With no row selected, `from` is −1: nothing is swapped and row 0 is selected.
  SwapForKeys(from, to);
  SelectCell(to, 0);
  if (!IsDying()) EnsureVisible(to);
  return true;
}

bool CellListboxWidget::OnMouseWheel(WidgetEventMouseWheel& event) {
  if (!IsEnabled() || IsEmpty() || dragged_ != nullptr) return false;
  const auto last = static_cast<int32_t>(GetRowCount()) - 1;
  const int32_t selected = GetSelectedRow();
  // The wheel moves the selection, and the view follows it. At the last row a further turn returns
  // false, leaving the event to others.
  const int32_t row =
      event.wheel <= 0.0f ? std::min(selected + 1, last) : std::max(selected - 1, 0);
  if (row == selected) return false;
  RefPtr<Widget> hold(this);
  SelectCell(row, 0);
  if (!IsDying()) EnsureVisible(row);
  return true;
}

bool CellListboxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (reorder_ && IsEnabled() && event.button == 0 && dragged_ == nullptr &&
      event.widget != nullptr && event.widget->GetParent() == this) {
    const auto x = static_cast<float>(event.x);
    const auto y = static_cast<float>(event.y);
    const int32_t column = ColumnAt(x, y);
    if (column >= 0) {
      const RowHit hit = RowAtColumnY(column, y - GetColumn(static_cast<uint32_t>(column)).rect.y);
      if (ListboxCell* entry = GetCell(hit.row, column)) {
        // Just a candidate: a press and release without a move reorders nothing.
        drag_candidate_ = entry;
        drag_column_ = column;
        const WidgetRect& rect = entry->widget->GetScreenRect();
        // Remembers where inside the cell it was grabbed, so the cell does not jump under the
        // pointer.
        grab_ = {x - rect.x, y - rect.y};
      }
    }
  }
  // The base still handles the press; it takes the mouse capture that brings the later moves here.
  return SimpleListboxWidget::OnMouseButtonDown(event);
}

bool CellListboxWidget::OnMouseMove(WidgetEventMouseMove& event) {
  // Stored in fields because DragUpdate takes the pointer from there.
  pointer_x_ = event.x;
  pointer_y_ = event.y;
  if (drag_candidate_ != nullptr && dragged_ == nullptr) StartDrag();
  // During a drag the base does not see the moves, so the selection does not follow the pointer as
  // well.
  if (dragged_ == nullptr) return SimpleListboxWidget::OnMouseMove(event);
  RefPtr<Widget> hold(this);
  DragUpdate();
  return false;
}

bool CellListboxWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  if (event.button == 0) {
    drag_candidate_ = nullptr;
    // Ends the drag before the base raises the click for this release.
    if (dragged_ != nullptr) EndDrag();
  }
  return SimpleListboxWidget::OnMouseButtonUp(event);
}

bool CellListboxWidget::OnMouseLeave(WidgetEventMouseLeave& event) {
  WidgetManager* manager = GetWidgetManager();
  Widget* under = manager != nullptr ? manager->GetWidgetUnderCursor() : nullptr;
  // Moving from the list onto one of its own cells does not count as leaving.
  if (dragged_ != nullptr && event.widget == this && !FocusInside(under)) EndDrag();
  return SimpleListboxWidget::OnMouseLeave(event);
}

bool CellListboxWidget::OnFocus(WidgetEventFocus& event) {
  // Focus moving between the list and its cells changes no state; only crossing the list's border
  // does.
  const bool from_outside = FocusInside(event.widget) && !FocusInside(event.other);
  if (from_outside) {
    SetSelectionState(GetSelectedRow(), GetSelectedColumn(), ListboxCell::kSelectedFocused);
  }
  // Called on its own line because the || below could skip it, and the base sets the keyboard
  // listener.
  const bool base = SimpleListboxWidget::OnFocus(event);
  return (from_outside && FocusEndsAtCells()) || base;
}

bool CellListboxWidget::OnFocusLost(WidgetEventFocusLost& event) {
  if (dragged_ != nullptr) EndDrag();
  const bool to_outside = FocusInside(event.widget) && !FocusInside(event.other);
  if (to_outside) {
    SetSelectionState(GetSelectedRow(), GetSelectedColumn(), ListboxCell::kSelected);
  }
  const bool base = SimpleListboxWidget::OnFocusLost(event);
  return (to_outside && FocusEndsAtCells()) || base;
}

void CellListboxWidget::StartDrag() {
  // Needs a candidate; OnMouseMove checks for one. EndDrag takes back the order and the flag set
  // here.
  dragged_ = drag_candidate_;
  drag_candidate_ = nullptr;
  drag_direction_ = 0;
  dragged_->widget->SetZOrder(1);
  dragged_->widget->SetFlags(WidgetFlags::DISABLED);
}

void CellListboxWidget::DragUpdate() {
  if (drag_column_ < 0 || static_cast<uint32_t>(drag_column_) >= GetColumnCount()) return;
  ListboxColumnContent& content = *contents_[static_cast<size_t>(drag_column_)];
  // Looked up by pointer on each move, since the cell's index changes as it is reordered.
  const auto own_it = std::find_if(content.entries.begin(), content.entries.end(),
                                   [&](const auto& entry) { return entry.get() == dragged_; });
  if (own_it == content.entries.end()) return;
  const auto own = static_cast<int32_t>(own_it - content.entries.begin());
  const WidgetRect column = GetColumn(static_cast<uint32_t>(drag_column_)).rect;
  const float e = dragged_->widget->GetScreenRect().height;
  const auto offset_top = static_cast<float>(item_offset_top_);
  const float highest = column.y + offset_top;
  // Example: a column at 100, an offset of 5, a range height of 200 and a cell 20 high allow tops
  // from 105 to 275. A wanted top of 292 is kept at 275 with direction 1.
  const float lowest = column.y - offset_top + DragRangeHeight(content, column.height) - e;
  const float wanted = static_cast<float>(pointer_y_) - grab_.y;
  // The upper bound wins when the two cross.
  const float kept = std::max(std::min(wanted, lowest), highest);
  drag_direction_ = wanted < highest ? -1 : (wanted > lowest ? 1 : 0);

  const RowHit hit = RowAtColumnY(drag_column_, kept - column.y + DragProbeOffset(e));
  const int32_t target = std::clamp(hit.row, 0, content.Count() - 1);
  // A neighbouring row is taken only once the probe is far enough into it, measured from the side
  // the cell comes from.
  const bool stays = hit.row < 0 || target == own ||
                     (target > own && hit.fraction < kTakeRowFraction) ||
                     (target < own && hit.fraction > 1.0f - kTakeRowFraction);
  if (stays) {
    // Solves the sum in ArrangeChildren for the offset, so the cell is shown exactly at `kept`.
    dragged_->slide_offset = kept - column.y - EntryTop(*dragged_);
    InvalidateLayout();
    return;
  }
  const float step = drag_direction_ != 0 ? 0.0f : SlideStep(content, *dragged_);
  const int32_t low = std::min(own, target);
  const int32_t high = std::max(own, target);
  // The rows passed over shift by one slot towards the old place. With own = 1 and target = 3,
  // rows 2 and 3 move up, and a positive step starts them near where they were.
  for (int32_t i = low; i <= high; ++i) {
    if (i == own) continue;
    content.entries[static_cast<size_t>(i)]->slide_offset = target > own ? step : -step;
  }
  std::unique_ptr<ListboxCell> moving = std::move(content.entries[static_cast<size_t>(own)]);
  content.entries.erase(content.entries.begin() + own);
  // `target` needs no correction after the erase: moving B in A B C D from 1 to 3 leaves A C D,
  // and inserting at 3 gives A C D B.
  content.entries.insert(content.entries.begin() + target, std::move(moving));
  content.Restack();
  // Has to follow Restack, which gives the cell a new EntryTop.
  dragged_->slide_offset = kept - column.y - EntryTop(*dragged_);
  InvalidateLayout();
  // Comes last, because its handlers may change or clear the list and nothing here is used after
  // it.
  SelectCell(target, drag_column_);
}

void CellListboxWidget::EndDrag() {
  if (dragged_ != nullptr && dragged_->widget) {
    dragged_->widget->SetZOrder(0);
    dragged_->widget->ClearFlags(WidgetFlags::DISABLED);
  }
  // With dragged_ cleared, LayoutCells treats the cell like the others and lets its remaining
  // offset slide to 0.
  dragged_ = nullptr;
  drag_candidate_ = nullptr;
  drag_column_ = -1;
  drag_direction_ = 0;
  grab_ = {0.0f, 0.0f};
  InvalidateLayout();
}

}  // namespace tsr
