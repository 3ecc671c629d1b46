#pragma once
// CellListboxWidget: what the generic and universal list boxes share. Their cells are widgets,
// children of the list box, kept per column in column contents. Cells may be dragged to other
// rows of their column while reordering is on; the others slide out of the way. The kinds say
// how tall rows are and where a point falls.
//
//   ListboxCell* cell = list->AddCell(0, text_widget);   // the next row of column 0
//   list->SetReorderEnabled(true);

#include <cstdint>
#include <memory>
#include <vector>

#include "system/threads/critical_section.h"
#include "widgets/library/lists/base_listbox_widget.h"
#include "widgets/library/lists/listbox_cell.h"

namespace tsr {

class CellListboxWidget : public SimpleListboxWidget {
 public:
  // Lists of widgets stay far below this; past it AddCell refuses.
  static constexpr int32_t kMaxCellsPerColumn = 1 << 16;
  // How far into the next row a dragged cell goes before it takes that row.
  static constexpr float kTakeRowFraction = 0.2f;
  // Seconds on a steady clock; tests put their own in.
  using Clock = double (*)();

  CellListboxWidget();
  ~CellListboxWidget() override;

  // Appends `entry` (its widget becomes the list box's child) to the column; null when the
  // column is not one of the list's, the entry has no widget or the column is full.
  ListboxCell* AddCell(int32_t column, std::unique_ptr<ListboxCell> entry);
  ListboxCell* AddCell(int32_t column, Widget* widget);
  // The entry at (row, column), or null outside the list.
  ListboxCell* GetCell(int32_t row, int32_t column);
  int32_t GetCellCount(int32_t column) const;

  bool IsReorderEnabled() const { return reorder_; }
  void SetReorderEnabled(bool enabled) { reorder_ = enabled; }
  int32_t GetItemSpacing() const { return item_spacing_; }
  void SetItemSpacing(int32_t spacing) { item_spacing_ = spacing; }
  ListboxCell* GetDraggedCell() const { return dragged_; }
  void SetClock(Clock clock) { clock_ = clock; }

  bool IsEmpty() override;
  uint32_t GetRowCount() override;
  void SetColumnCount(uint32_t count) override;
  void ClearItems() override;
  void RemoveRow(int32_t row) override {}
  // Shows the rows from there and places them.
  void OnFirstRowChanged(int32_t first_row) override;

  // Shows the cells in the visible rows, hides the others (unless `keep_hidden`) and moves
  // sliding cells `dt` seconds on.
  void LayoutCells(bool keep_hidden, float dt);

  void LoadFromSource(BaseContainer* source) override;
  // The cells' widgets are its children; AddCell places them.
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  void ArrangeChildren() override;
  void Draw(WidgetDrawContext* context) override;
  bool OnEvent(WidgetEvent& event) override;
  bool OnController(WidgetEventController& event) override;
  bool OnMouseWheel(WidgetEventMouseWheel& event) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  bool OnMouseLeave(WidgetEventMouseLeave& event) override;
  bool OnFocus(WidgetEventFocus& event) override;
  bool OnFocusLost(WidgetEventFocusLost& event) override;

 protected:
  // A row at a point of a column, with how far into it the point lies (0 to 1).
  struct RowHit {
    int32_t row = -1;
    float fraction = 0.0f;
  };
  // The row at `y` pixels below the column's top, as the kind's rows stand.
  virtual RowHit RowAtColumnY(int32_t column, float y) = 0;
  // The first and last visible row of a column's content (last < first for none).
  virtual void VisibleRange(const ListboxColumnContent& content, int32_t* first, int32_t* last) = 0;
  // The entry's y from its column's top, before the slide.
  virtual float EntryTop(const ListboxCell& entry) = 0;
  // The lowest top a dragged cell may take in a column of `height` pixels.
  virtual float DragRangeHeight(const ListboxColumnContent& content, float height) = 0;
  // The height of a row moved past in a drag: the neighbours slide by it.
  virtual float SlideStep(const ListboxColumnContent& content, const ListboxCell& dragged) = 0;
  // Where in a dragged cell of `height` its row is probed, from its top.
  virtual float DragProbeOffset(float height) { return 0.0f; }
  virtual void ScrollTo(float value) = 0;
  virtual void ResetScroll() {}
  // Whether the kind's own focus handling ends there (generic) or passes on (universal).
  virtual bool FocusEndsAtCells() const = 0;
  // The highlight of the selected cells.
  virtual void DrawCellHighlight(WidgetDrawContext& context, int32_t state, uint32_t colour) = 0;

  std::vector<std::unique_ptr<ListboxColumnContent>> contents_;
  CriticalSection lock_;
  int32_t item_offset_left_ = 0;
  int32_t item_offset_top_ = 0;

 private:
  // Takes every entry out of the contents and then drops their widgets from the tree.
  void DropAllEntries();
  void SetSelectionState(int32_t row, int32_t column, int32_t state);
  bool FocusInside(const Widget* widget) const;
  void SwapForKeys(int32_t from, int32_t to);
  void StartDrag();
  void DragUpdate();
  void EndDrag();

  bool reorder_ = false;
  ListboxCell* drag_candidate_ = nullptr;
  ListboxCell* dragged_ = nullptr;
  int32_t drag_column_ = -1;
  int32_t drag_direction_ = 0;
  Vector2 grab_{0.0f, 0.0f};
  int32_t pointer_x_ = 0;
  int32_t pointer_y_ = 0;
  int32_t item_spacing_ = 0;
  Clock clock_;
  // The clock at the last draw; negative before the first.
  double last_draw_ = -1.0;
};

}  // namespace tsr
