#pragma once
// WrapLayoutWidget: places its children left to right and starts a new line below when the next
// one no longer fits into what is left of the width. A child exactly as wide as the rest stays.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/library/layout/layout_slots.h"

namespace tsr {

class WrapLayoutWidget : public Widget {
  TSR_TYPED_ITEM(WrapLayoutWidget, Widget);

 public:
  // Cell sizes of one measure stay inline up to this many visible children.
  static constexpr uint32_t kInlineCells = 256;

  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new WrapLayoutWidgetSlot()); }
  uint32_t GetChildSlotTypeId() const override { return WrapLayoutWidgetSlot::kClassHash; }
  // The widest cell (at most the available width when that is a limit) and the height of the
  // lines the cells break into at that width.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;
};

class WrapLayoutWidgetClass : public WidgetClassOf<WrapLayoutWidget> {
  TSR_TYPED_ITEM(WrapLayoutWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  const char* GetCategory() const override { return "Layout"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return WrapLayoutWidgetSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }
};

}  // namespace tsr
