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
  // The styled widget's properties, the switch type and the "OnClick" callbacks.
  void LoadFromSource(BaseContainer* source) override;
  // "once" and "toggle" buttons click on the press (only the left button switches them).
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  // A "normal" button clicks on the release of the button it went down on.
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  // SELECT clicks every type, then moves the focus as any widget does.
  bool OnController(WidgetEventController& event) override;

  enum SwitchType : int32_t { kSwitchNormal = 0, kSwitchOnce = 1, kSwitchToggle = 2 };
  int32_t GetSwitchType() const { return switch_type_; }
  void SetSwitchType(int32_t type) { switch_type_ = type; }
  // The pressed look: the switch state of "once" and "toggle"; for "normal" whether the mouse
  // holds it down (under the cursor and where the left button went down).
  bool GetState();
  // Stores the switch state and returns the previous one; no event, no layout.
  bool SetState(bool state);
  bool GetSwitchState() const { return switch_state_; }

  // Disabled, pushed or normal, as the frame shows it.
  int32_t GetVisualState(uint32_t draw_flags);

 private:
  void RaiseClick(int32_t x, int32_t y, int32_t button);

  int32_t switch_type_ = kSwitchNormal;
  bool switch_state_ = false;
};

class ButtonWidgetClass : public WidgetClassOf<ButtonWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(ButtonWidgetClass, UIWidgetClass);

 public:
  // Registers the button's state and image part names.
  ButtonWidgetClass(const char* name, BaseClass* parent);

  const char* GetCategory() const override { return "Basic"; }
  // A container of the manager's "ButtonWidgetSlot" class; none when it knows none.
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return ButtonWidgetSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return 1; }
  // The styled properties, then "Switch" and "OnClick"; "Ignore Cursor" defaults to 0.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // Buttons draw with ButtonWidgetStyles.
  RefPtr<WidgetStyle> CreateStyle(uint32_t state_count, uint32_t part_count,
                                  BaseContainer* style_source) override;

  inline static uint32_t switch_index = BaseClass::kNotFound;
  inline static uint32_t on_click_index = BaseClass::kNotFound;
};

// A container of the slot class the widget manager knows by `name`, when it is an alignable
// slot class; `out` stays empty otherwise.
void CreateAlignableSlotSource(RefPtr<BaseContainer>& out, const char* name);

}  // namespace tsr
