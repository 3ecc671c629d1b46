#pragma once
// ButtonWidget: a styled control that holds one child, usually its caption, placed inside it by
// the child's ButtonWidgetSlot (alignment and padding). It draws its style's nine-part frame in
// the state it is in.
//
//   RefPtr<Widget> made = manager->CreateWidget(ButtonWidget::kClassHash, parent, nullptr, 0,
//                                               nullptr, 0);
//   manager->CreateWidget(caption_kind, made.Get(), nullptr, WidgetFlags::VISIBLE, nullptr, 0);

#include <cstdint>

#include "widgets/layout/widget_slot.h"
#include "widgets/library/button_widget_slot.h"
#include "widgets/style/widget_style.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

// The style of buttons, as ButtonWidgetClass makes it from the style resources.
class ButtonWidgetStyle : public WidgetStyle {
  TSR_TYPED_ITEM(ButtonWidgetStyle, WidgetStyle);

 public:
  using WidgetStyle::WidgetStyle;
};

class ButtonWidget : public UIWidget {
  TSR_TYPED_ITEM(ButtonWidget, UIWidget);

 public:
  // The visual states and image parts of the button's styles, in their index order.
  enum State : int32_t { kNormal = 0, kPushed = 1, kHighlight = 2, kDisabled = 3, kFocus = 4 };
  static constexpr const char* kStateNames[] = {"Normal",   "Pushed", "Highlight",
                                                "Disabled", "Focus",  nullptr};
  static constexpr const char* kPartNames[] = {"LeftTop",     "Top",    "RightTop",   "Right",
                                               "RightBottom", "Bottom", "LeftBottom", "Left",
                                               "Center",      nullptr};

  bool IsFocusableByDefault() const override { return true; }
  // One child.
  int32_t GetChildCapacity() const override { return GetFirstChild() == nullptr ? 1 : 0; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new ButtonWidgetSlot()); }
  uint32_t GetChildSlotTypeId() const override { return ButtonWidgetSlot::kClassHash; }
  // The child inside the button by its slot's alignment and padding.
  void ArrangeChildren() override;
  // The child's size with the padding around it; the base size without a child.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  // A release of the button it went down on raises the button's click.
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;

  // Disabled when the widget or an ancestor is, else focused or normal.
  int32_t GetVisualState();
};

class ButtonWidgetClass : public UIWidgetClass {
  TSR_TYPED_ITEM(ButtonWidgetClass, UIWidgetClass);

 public:
  // Registers the button's state and image part names.
  ButtonWidgetClass(const char* name, BaseClass* parent);

  const char* GetCategory() const override { return "Basic"; }
  uint32_t GetWidgetTypeId() const override { return ButtonWidget::kClassHash; }
  const char* GetWidgetTypeName() const override { return "ButtonWidget"; }
  // A container of the manager's "ButtonWidgetSlot" class; none when it knows none.
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return ButtonWidgetSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return 1; }
  Widget* CreateWidget() override;
  // Buttons draw with ButtonWidgetStyles.
  RefPtr<WidgetStyle> CreateStyle(uint32_t state_count, uint32_t part_count,
                                  BaseContainer* style_source) override;
};

// A container of the slot class the widget manager knows by `name`, when it is an alignable
// slot class; `out` stays empty otherwise.
void CreateAlignableSlotSource(RefPtr<BaseContainer>& out, const char* name);

}  // namespace tsr
