#pragma once
// FrameWidget: the free-placement container. Each child is placed by its
// FrameWidgetSlot (anchors, offsets, alignment, SizeToContent) inside the
// frame's rectangle. The panel, window and render-target texture widgets
// place their children the same way through ComputeContentSize and
// ArrangeVisibleChildren.

#include <cstdint>

#include "widgets/core/widget.h"

namespace tsr {

class FrameWidget : public Widget {
  TSR_TYPED_ITEM(FrameWidget, Widget);

 public:
  FrameWidget() = default;

  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  // The content size of the children; the available size is not used.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  // A 100 x 30 box at the top left.
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;
  void ArrangeChildren() override;
  // Places one child alone and runs its pass; this frame's rectangle is
  // expected in reference units and left in pixels, as after a full pass.
  void RelayoutChild(Widget* child) override;

  // The extent that the VISIBLE children from `first_child` on need: the
  // component-wise maximum of (0, 0) and each child's extent.
  static Vector2 ComputeContentSize(Widget* first_child);
  // Gives every VISIBLE child from `first_child` on its slot's rectangle in
  // `parent_rect`; invisible children keep theirs.
  static void ArrangeVisibleChildren(Widget* first_child, const WidgetRect& parent_rect);
  // RelayoutChild of any container that places its children by frame slots.
  static void RelayoutAnchoredChild(Widget* parent, Widget* child);
};

}  // namespace tsr
