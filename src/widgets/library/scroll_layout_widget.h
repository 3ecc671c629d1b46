#pragma once
// ScrollLayoutWidget: a container that shows one child, its content, through its own rectangle
// and scrolls it. The framework knows it by class hash: invalidation queues it whenever a
// descendant changes size, and focus navigation scrolls the newly focused widget into view
// through ScrollToRect.
//
//   scroll->ScrollToRect(target->GetScreenRect());  // the content moves until it shows

#include <cstdint>

#include "system/math/math_types.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"

namespace tsr {

class ScrollLayoutWidget : public Widget {
  TSR_TYPED_ITEM(ScrollLayoutWidget, Widget);

 public:
  // One child at most.
  int32_t GetChildCapacity() const override { return GetFirstChild() == nullptr ? 1 : 0; }
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;
  bool IsScrollContainer() const override { return true; }
  // Scrolls as little as brings `rect` (pixels) into view, its top-left corner first when it is
  // larger than the view; the content never scrolls past its own edges.
  void ScrollToRect(const WidgetRect& rect) override;
  // The content at least as large as the view, moved by the scroll offset.
  void ArrangeChildren() override;
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;

  // The scroll offset in reference units: how far the content's top-left lies above and left
  // of the view's.
  Vector2 GetScrollOffset() const { return offset_; }

 private:
  Vector2 offset_{0.0f, 0.0f};
};

class ScrollLayoutWidgetClass : public WidgetClass {
  TSR_TYPED_ITEM(ScrollLayoutWidgetClass, WidgetClass);

 public:
  using WidgetClass::WidgetClass;

  // The common widget properties; with a parent only the parent's.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }
  uint32_t GetWidgetTypeId() const override { return ScrollLayoutWidget::kClassHash; }
  const char* GetWidgetTypeName() const override { return "ScrollLayoutWidget"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return 1; }
  Widget* CreateWidget() override;
};

}  // namespace tsr
