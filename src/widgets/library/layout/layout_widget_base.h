#pragma once
// LayoutWidgetBase: the common part of the horizontal and vertical box layouts. Their children
// stand one after another along the layout's axis; each child's LayoutSlot says whether it takes
// its desired size there (Auto) or a weighted share of the space left over (Fill). The base
// owns the slot kind and the pass that sums the children's sizes; each axis supplies how one
// child's size adds up.
//
//   HorizontalLayoutWidget row: [Auto 50][Fill 1 ......][Fill 3 ..................]

#include <cstdint>

#include "system/containers/local_array.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/library/layout/layout_slots.h"

namespace tsr {

// Per-child sizes of one pass stay inline up to this many visible children.
inline constexpr uint32_t kBoxLayoutInlineChildren = 256;
using BoxChildSizes = LocalArray<Vector2, kBoxLayoutInlineChildren>;

// What one summing pass over the visible children found.
struct LayoutSums {
  int32_t count = 0;
  // Of the Fill children; 1 when they sum to exactly 0.
  float fill_weight_sum = 0.0f;
  // Along the axis the sum of the measured sizes, across the largest.
  Vector2 content{0.0f, 0.0f};
  // The same with each child's padding around its size.
  Vector2 cell{0.0f, 0.0f};
  float axis_padding = 0.0f;
  bool has_fill = false;
};

class LayoutWidgetBase : public Widget {
  TSR_TYPED_ITEM(LayoutWidgetBase, Widget);

 public:
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  // Auto, both alignments Stretch, fill weight 1.
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new LayoutSlot()); }
  uint32_t GetChildSlotTypeId() const override { return LayoutSlot::kClassHash; }

  // Measures the child and adds its size into the running content and cell sizes; nothing in
  // the base (a zero size).
  virtual Vector2 MeasureChild(Vector2 available, uint32_t constraint_flags, Widget* child,
                               const LayoutSlot& slot, Vector2& content, Vector2& cell);
  // The slot's padding along the axis; 0 in the base.
  virtual float GetAxisPadding(const LayoutSlot& slot) const { return 0.0f; }

  // Sums over the visible children, each measured with `available` less its padding. Fill
  // children are measured only when `measure_fill`; each measured size is stored at the child's
  // position among the visible ones in `sizes` when given.
  LayoutSums SumChildSizes(Vector2 available, uint32_t constraint_flags, bool measure_fill,
                           BoxChildSizes* sizes);

 protected:
  // The box rules along one axis (true: x and width), shared by both layouts.
  Vector2 MeasureAlong(bool horizontal, Vector2 available, uint32_t constraint_flags);
  void ArrangeAlong(bool horizontal, int32_t fill_origin);
};

// A child's LayoutSlot; a default one stands in for a child that carries another kind.
const LayoutSlot& LayoutSlotOf(const Widget* child);

class LayoutWidgetBaseClass : public WidgetClassOf<LayoutWidgetBase> {
  TSR_TYPED_ITEM(LayoutWidgetBaseClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  const char* GetCategory() const override { return "Hidden"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return LayoutSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }
};

}  // namespace tsr
