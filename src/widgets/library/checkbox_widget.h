#pragma once
// CheckBoxWidget: a styled control that is checked or not, with a translated caption beside its
// box. Every change of the state raises WidgetEventChange on the widget; a click toggles it.
//
//   box->SetChecked(true);   // one change event; a second SetChecked(true) raises none
//   box->SetText("#level_error");

#include <cstdint>

#include "system/strings/unicode_string.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class CheckBoxWidget : public UIWidget {
  TSR_TYPED_ITEM(CheckBoxWidget, UIWidget);

 public:
  // The visual states and image parts of check box styles, in their index order.
  enum State : int32_t { kNormal = 0, kPushed = 1, kHighlight = 2, kDisabled = 3, kFocus = 4 };
  enum Part : int32_t { kUnchecked = 0, kChecked = 1 };
  static constexpr const char* kStateNames[] = {"Normal",   "Pushed", "Highlight",
                                                "Disabled", "Focus",  nullptr};
  static constexpr const char* kPartNames[] = {"Unchecked", "Checked", nullptr};
  // The caption's font size and the gap between box and caption, in reference units.
  static constexpr float kTextSize = 14.0f;
  static constexpr float kCaptionGap = 4.0f;

  // The styled widget's properties, then "checked" and "text".
  void LoadFromSource(BaseContainer* source) override;
  bool IsFocusableByDefault() const override { return true; }
  // A box as high as the caption, the gap and the caption.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  bool OnClick(WidgetEventClick& event) override;
  // Every press while enabled raises the check box's click.
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;

  bool IsChecked() const { return checked_; }
  // Stores the state and raises the change event, only when the state changes.
  void SetChecked(bool checked);

  // Translates and stores the caption; the layout is invalidated only when it changed.
  void SetText(const char* text);
  const UnicodeString& GetText() const { return text_; }

 private:
  bool checked_ = false;
  UnicodeString text_;
};

class CheckBoxWidgetClass : public UIWidgetClass {
  TSR_TYPED_ITEM(CheckBoxWidgetClass, UIWidgetClass);

 public:
  // Registers the check box's state and image part names.
  CheckBoxWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }
  uint32_t GetWidgetTypeId() const override { return CheckBoxWidget::kClassHash; }
  const char* GetWidgetTypeName() const override { return "CheckBoxWidget"; }
  Widget* CreateWidget() override;

  inline static uint32_t checked_index = BaseClass::kNotFound;
  inline static uint32_t text_index = BaseClass::kNotFound;
};

}  // namespace tsr
