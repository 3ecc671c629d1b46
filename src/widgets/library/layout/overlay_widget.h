#pragma once
// OverlayWidget: stacks every child over the whole of its own rectangle, each placed by its
// OverlayWidgetSlot's alignment and padding (Center by default). Its desired size is the largest
// padded child in each direction.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/library/layout/layout_slots.h"

namespace tsr {

class OverlayWidget : public Widget {
  TSR_TYPED_ITEM(OverlayWidget, Widget);

 public:
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new OverlayWidgetSlot()); }
  uint32_t GetChildSlotTypeId() const override { return OverlayWidgetSlot::kClassHash; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;
  // Places the child alone and runs its pass; this widget is left in pixels.
  void RelayoutChild(Widget* child) override;

 private:
  void PlaceChild(Widget* child);
};

class OverlayWidgetClass : public WidgetClassOf<OverlayWidget> {
  TSR_TYPED_ITEM(OverlayWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  const char* GetCategory() const override { return "Layout"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return OverlayWidgetSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }
};

}  // namespace tsr
