#pragma once
// PanelWidget: a styled container that draws its style's nine-part frame behind its children
// and places them by anchored frame slots, as a frame does.

#include <cstdint>

#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class PanelWidget : public UIWidget {
  TSR_TYPED_ITEM(PanelWidget, UIWidget);

 public:
  static constexpr const char* kStateNames[] = {"Normal", "Disabled", nullptr};
  static constexpr const char* kPartNames[] = {"LeftTop",     "Top",    "RightTop",   "Right",
                                               "RightBottom", "Bottom", "LeftBottom", "Left",
                                               "Center",      nullptr};

  // The rectangle, a negative width or height taken as 0.
  WidgetRect GetClipRect() const override;
  // The same, unbounded where DO_NOT_CLIP_RECT applies.
  WidgetRect GetChildClipRect() const override;
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  // The frame content size of the children.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;
  void ArrangeChildren() override;
  void RelayoutChild(Widget* child) override;
};

class PanelWidgetClass : public WidgetClassOf<PanelWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(PanelWidgetClass, UIWidgetClass);

 public:
  // Registers the panel's state and image part names.
  PanelWidgetClass(const char* name, BaseClass* parent);

  const char* GetCategory() const override { return "Basic"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }
};

}  // namespace tsr
