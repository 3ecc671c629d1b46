#pragma once
// UniversalListboxWidget: a list box of widget cells of their own heights, stacked per column
// and scrolled by pixels. A dragged cell may take any top within its column's content.

#include "widgets/library/lists/base_listbox_widget_class.h"
#include "widgets/library/lists/cell_listbox_widget.h"

namespace tsr {

class UniversalListboxWidget : public CellListboxWidget {
  TSR_TYPED_ITEM(UniversalListboxWidget, SimpleListboxWidget);

 public:
  float GetRowHeight() override { return 0.0f; }
  float GetContentHeight() override;
  void UpdateScrollBar() override;
  void EnsureVisible(int32_t row) override;
  void OnCellClick(int32_t column, float local_x, float local_y) override;
  bool OnResize(WidgetEventResize& event) override;

  // The entry at `y` pixels into the content: the last whose top is at or above it; −1 past the
  // content or for an empty one.
  static int32_t RowAtY(const ListboxColumnContent& content, float y);
  float GetScrollOffset() const { return scroll_offset_; }

 protected:
  RowHit RowAtColumnY(int32_t column, float y) override;
  void VisibleRange(const ListboxColumnContent& content, int32_t* first, int32_t* last) override;
  float EntryTop(const ListboxCell& entry) override { return entry.top - scroll_offset_; }
  float DragRangeHeight(const ListboxColumnContent& content, float height) override;
  float SlideStep(const ListboxColumnContent& content, const ListboxCell& dragged) override;
  float DragProbeOffset(float height) override { return height * 0.5f; }
  void ScrollTo(float value) override;
  void ResetScroll() override { scroll_offset_ = 0.0f; }
  bool FocusEndsAtCells() const override { return false; }
  void DrawCellHighlight(WidgetDrawContext& context, int32_t state, uint32_t colour) override;

 private:
  float scroll_offset_ = 0.0f;
};

class UniversalListboxWidgetClass
    : public WidgetClassOf<UniversalListboxWidget, SimpleListboxWidgetClass> {
  TSR_TYPED_ITEM(UniversalListboxWidgetClass, SimpleListboxWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

}  // namespace tsr
