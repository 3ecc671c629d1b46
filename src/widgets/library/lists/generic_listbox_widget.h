#pragma once
// GenericListboxWidget: a list box of widget cells in rows of one height, the first cell's
// height plus the item spacing, scrolled by whole rows. With no cell in the first column the
// row height is 0 and no row shows or takes a click.

#include "widgets/library/lists/base_listbox_widget_class.h"
#include "widgets/library/lists/cell_listbox_widget.h"

namespace tsr {

class GenericListboxWidget : public CellListboxWidget {
  TSR_TYPED_ITEM(GenericListboxWidget, SimpleListboxWidget);

 public:
  float GetRowHeight() override;
  void OnCellClick(int32_t column, float local_x, float local_y) override;

 protected:
  RowHit RowAtColumnY(int32_t column, float y) override;
  void VisibleRange(const ListboxColumnContent& content, int32_t* first, int32_t* last) override;
  float EntryTop(const ListboxCell& entry) override;
  float DragRangeHeight(const ListboxColumnContent& content, float height) override;
  float SlideStep(const ListboxColumnContent& content, const ListboxCell& dragged) override {
    return GetRowHeight();
  }
  void ScrollTo(float value) override;
  bool FocusEndsAtCells() const override { return true; }
  void DrawCellHighlight(WidgetDrawContext& context, int32_t state, uint32_t colour) override;
};

class GenericListboxWidgetClass
    : public WidgetClassOf<GenericListboxWidget, SimpleListboxWidgetClass> {
  TSR_TYPED_ITEM(GenericListboxWidgetClass, SimpleListboxWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

}  // namespace tsr
