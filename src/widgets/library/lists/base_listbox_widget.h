#pragma once
// BaseListboxWidget: the common base of the list boxes. Rows of cells stand in columns under an
// optional title row; one row and column are selected at a time (−1 for none); a thumb on the
// right edge scrolls; keys come through the input manager's keyboard listener while the list box
// has the focus. SimpleListboxWidget adds the scrolling rules of rows that share one height.
// Neither can be created; the concrete kinds derive from SimpleListboxWidget.
//
//   list->SelectCell(2, 0);   // raises WidgetEventItemSelected (2, 0, old row, old column)
//   list->EnsureVisible(9);   // scrolls by whole rows until row 9 shows

#include <cstdint>
#include <vector>

#include "platform/input_manager.h"
#include "widgets/library/lists/listbox_columns.h"
#include "widgets/ui/ui_widget.h"

namespace tsr {

class BaseListboxWidget : public UIWidget, public KeyboardListener {
  TSR_TYPED_ITEM(BaseListboxWidget, UIWidget);

 public:
  enum State : int32_t { kNormal = 0, kDisabled = 1, kFocus = 2 };
  enum Part : int32_t {
    kHeaderLeftTop = 0,
    kHeaderLeftCenter = 1,
    kHeaderLeftBottom = 2,
    kHeaderTopCenter = 3,
    kHeaderCenter = 4,
    kHeaderBottomCenter = 5,
    kHeaderRightBottom = 6,
    kHeaderRightCenter = 7,
    kHeaderRightTop = 8,
    kLeftTop = 9,
    kTopCenter = 11,
    kRightTop = 12,
    kRightTopWithTitle = 17,
    kLeftTopWithTitle = 18,
    kRightCenter = 19,
    kCenter = 20,
    kSeparator = 21,
    kLeftCenter = 22,
    kRightBottom = 23,
    kBottomCenter = 24,
    kLeftBottom = 26,
    kScrollBarTop = 27,
    kScrollBarCenter = 28,
    kScrollBarBottom = 29,
    kHighlight = 30,
  };
  static constexpr const char* kStateNames[] = {"Normal", "Disabled", "Focus", nullptr};
  static constexpr const char* kPartNames[] = {"HeaderLeftTop",
                                               "HeaderLeftCenter",
                                               "HeaderLeftBottom",
                                               "HeaderTopCenter",
                                               "HeaderCenter",
                                               "HeaderBottomCenter",
                                               "HeaderRightBottom",
                                               "HeaderRightCenter",
                                               "HeaderRightTop",
                                               "LeftTop",
                                               "TopSeparator",
                                               "TopCenter",
                                               "RightTop",
                                               "TitleLeftCenter",
                                               "TitleCenterSeparator",
                                               "TitleCenter",
                                               "TitleRightCenter",
                                               "RightTopWithTitle",
                                               "LeftTopWithTitle",
                                               "RightCenter",
                                               "Center",
                                               "Separator",
                                               "LeftCenter",
                                               "RightBottom",
                                               "BottomCenter",
                                               "BottomSeparator",
                                               "LeftBottom",
                                               "ScrollBarTop",
                                               "ScrollBarCenter",
                                               "ScrollBarBottom",
                                               "Highlight",
                                               nullptr};
  // The thumb's colour while it is dragged.
  static constexpr uint32_t kDraggedThumbColour = 0xFF999999;
  // Layouts and scripts ask for a few dozen lines; more would only shrink rows to nothing.
  static constexpr int32_t kMaxLines = 1000;

  BaseListboxWidget();
  ~BaseListboxWidget() override;

  // The kinds' operations.
  virtual void UpdateScrollBar() = 0;
  virtual void OnCellClick(int32_t column, float local_x, float local_y) {}
  virtual void OnFirstRowChanged(int32_t first_row) {}
  virtual bool IsEmpty() = 0;
  virtual void ClearItems() = 0;
  virtual void RemoveRow(int32_t row) = 0;
  virtual float GetContentHeight() = 0;
  // Keeps the first columns, adds empty ones, drops the rest; the selected column stays inside.
  virtual void SetColumnCount(uint32_t count);
  virtual uint32_t GetRowCount() = 0;
  virtual void EnsureVisible(int32_t row) {}
  virtual void SetFirstRow(int32_t row);
  virtual int32_t GetFirstRow() { return first_row_; }

  // Stores the selection and raises WidgetEventItemSelected with the new and old values; true
  // when a handler took it. Neither compares nor checks the range.
  bool SelectCell(int32_t row, int32_t column);
  // The row in column 0 when it is a row of the list; rows outside are ignored.
  bool SelectRow(int32_t row);
  // Centres the thumb at `y` (pixels) and raises WidgetEventSliderChange with the position.
  void MoveThumbTo(float y);
  // The rectangle of the scroll track (pixels); the widget's own without a style.
  WidgetRect ScrollTrack() const;

  void LoadFromSource(BaseContainer* source) override;
  bool IsFocusableByDefault() const override { return true; }
  void RemoveAllHandlers() override;
  void Draw(WidgetDrawContext* context) override;

  using UIWidget::OnKeyDown;
  bool OnEvent(WidgetEvent& event) override;
  bool OnFocus(WidgetEventFocus& event) override;
  bool OnFocusLost(WidgetEventFocusLost& event) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  bool OnClick(WidgetEventClick& event) override;
  bool OnController(WidgetEventController& event) override;
  // Every key the listener gets goes out as WidgetEventKeyDown.
  bool OnKeyDown(uint32_t key, uint32_t modifiers) override;

  int32_t GetSelectedRow() const { return selected_row_; }
  int32_t GetSelectedColumn() const { return selected_column_; }
  int32_t GetLines() const { return lines_; }
  void SetLines(int32_t lines);
  // The lines with 0 counting as 1, the divisor of row and title heights.
  float LineDivisor() const { return lines_ == 0 ? 1.0f : static_cast<float>(lines_); }
  bool IsTitleVisible() const { return title_visible_; }
  void SetTitleVisible(bool visible) { title_visible_ = visible; }
  bool IsHighlightRow() const { return highlight_row_; }
  void SetHighlightRow(bool highlight) { highlight_row_ = highlight; }
  bool IsThumbDragging() const { return thumb_dragging_; }
  float GetScrollPosition() const { return scroll_position_; }
  float GetThumbSize() const { return thumb_size_; }
  float GetItemsHeight() const { return items_height_; }
  uint32_t GetColumnCount() const { return static_cast<uint32_t>(columns_.size()); }
  const ListboxColumn& GetColumn(uint32_t index) const { return columns_[index]; }
  void SetColumns(std::vector<ListboxColumn> columns) { columns_ = std::move(columns); }

 protected:
  // The kinds' scroll bar.
  void SetThumb(float size, float position);
  void SetFirstRowField(int32_t row) { first_row_ = row; }
  void SetSelectionFields(int32_t row, int32_t column) {
    selected_row_ = row;
    selected_column_ = column;
  }
  // The width or height of image part `part` in `state` of the style; 0 without one.
  float PartWidth(int32_t state, int32_t part) const;
  float PartHeight(int32_t state, int32_t part) const;
  // Where the columns stand inside `r` with the frame of `state`: the body's top and height and
  // each column's rectangle, as the next draw gives them.
  struct ColumnGeometry {
    float body_top = 0.0f;
    float body_height = 0.0f;
    std::vector<WidgetRect> rects;
  };
  ColumnGeometry ComputeColumns(const WidgetRect& r, int32_t state) const;
  // The index of the first column whose rectangle holds the point (edges included), or −1.
  int32_t ColumnAt(float x, float y) const;
  // The tiled Highlight part over the selected row's cells (see Draw of the kinds).
  void DrawHighlight(WidgetDrawContext& context, int32_t state, uint32_t colour, float row_height);

 private:
  void DrawFrame(WidgetDrawContext& context, const WidgetRect& r, int32_t state, uint32_t colour);
  void DrawTitles(WidgetDrawContext& context, const WidgetRect& r, int32_t state);
  void GiveUpKeyboard();
  bool ClickCellAt(int32_t x, int32_t y);

  bool title_visible_ = false;
  bool highlight_row_ = true;
  bool thumb_dragging_ = false;
  // The left button went down on this list box and has not come up.
  bool left_held_ = false;
  int32_t lines_ = 5;
  int32_t first_row_ = 0;
  int32_t selected_row_ = -1;
  int32_t selected_column_ = -1;
  float grab_offset_ = 0.0f;
  float scroll_position_ = 0.0f;
  float thumb_size_ = 1.0f;
  float items_height_ = 0.0f;
  std::vector<ListboxColumn> columns_;
};

// Rows of one height: scrolling by whole rows.
class SimpleListboxWidget : public BaseListboxWidget {
  TSR_TYPED_ITEM(SimpleListboxWidget, BaseListboxWidget);

 public:
  virtual float GetRowHeight() = 0;

  // Thumb from the visible share of the content, position from the first row.
  void UpdateScrollBar() override;
  float GetContentHeight() override { return GetRowHeight() * static_cast<float>(GetRowCount()); }
  // Rows outside the list are ignored.
  void EnsureVisible(int32_t row) override;

  // Rows wholly and partly inside the items height; none while the row height is not positive.
  int32_t FullVisibleRows();
  int32_t PartlyVisibleRows();
};

}  // namespace tsr
