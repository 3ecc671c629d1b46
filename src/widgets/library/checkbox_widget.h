#pragma once
// CheckBoxWidget: a box that is checked or not, with a translated caption beside it; and
// ThreeStateCheckboxWidget, which cycles none, check, crossed. Both change on a press of the left
// button (not on its release) and on a controller's SELECT, and report every change with
// WidgetEventChange; the three-state box reports each click twice.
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
  enum State : int32_t { kNormal = 0, kMark = 1, kHighlight = 2, kDisabled = 3 };
  static constexpr const char* kStateNames[] = {"Normal", "Mark", "Highlight", "Disabled", nullptr};
  static constexpr const char* kPartNames[] = {"LeftTop",     "Top",    "RightTop",   "Right",
                                               "RightBottom", "Bottom", "LeftBottom", "Left",
                                               "Center",      nullptr};
  // The caption's measuring size and the gap between box and caption, in reference units.
  static constexpr float kMeasureTextSize = 20.0f;
  static constexpr float kCaptionGap = 4.0f;

  // The styled widget's properties, then "text", "FontProperties", "checked" (silently) and the
  // "OnChange" callbacks.
  void LoadFromSource(BaseContainer* source) override;
  bool IsFocusableByDefault() const override { return true; }
  // Nothing without a style, a caption and a font; else the box and the caption.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  // A left click toggles.
  bool OnClick(WidgetEventClick& event) override;
  // Every press while enabled raises the check box's click.
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnController(WidgetEventController& event) override;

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

class CheckBoxWidgetClass : public WidgetClassOf<CheckBoxWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(CheckBoxWidgetClass, UIWidgetClass);

 public:
  // Registers the check box's state and image part names.
  CheckBoxWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t text_index = BaseClass::kNotFound;
  inline static uint32_t font_properties_index = BaseClass::kNotFound;
  inline static uint32_t checked_index = BaseClass::kNotFound;
  inline static uint32_t on_change_index = BaseClass::kNotFound;
};

class ThreeStateCheckboxWidget : public UIWidget {
  TSR_TYPED_ITEM(ThreeStateCheckboxWidget, UIWidget);

 public:
  enum Value : int32_t { kNone = 0, kCheck = 1, kCrossed = 2 };
  enum State : int32_t {
    kEmpty = 0,
    kChecked = 1,
    kCrossedState = 2,
    kHighlight = 3,
    kDisabled = 4
  };
  static constexpr const char* kStateNames[] = {"Empty",     "Checked",  "Crossed",
                                                "Highlight", "Disabled", nullptr};
  static constexpr const char* kPartNames[] = {"CheckBox", nullptr};
  static constexpr float kCaptionGap = 4.0f;

  // The styled widget's properties, then "text", "checked" (silently) and "OnChange".
  void LoadFromSource(BaseContainer* source) override;
  bool IsFocusableByDefault() const override { return true; }
  void Draw(WidgetDrawContext* context) override;
  // A left click steps the cycle: two change events, the second with the click's position.
  bool OnClick(WidgetEventClick& event) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnController(WidgetEventController& event) override;

  int32_t GetValue() const { return value_; }
  // Stores the value and raises the change event, only when it changes.
  void SetValue(int32_t value);
  void SetText(const char* text);
  const UnicodeString& GetText() const { return text_; }

 private:
  int32_t value_ = kNone;
  UnicodeString text_;
};

class ThreeStateCheckboxWidgetClass
    : public WidgetClassOf<ThreeStateCheckboxWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(ThreeStateCheckboxWidgetClass, UIWidgetClass);

 public:
  ThreeStateCheckboxWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t text_index = BaseClass::kNotFound;
  inline static uint32_t checked_index = BaseClass::kNotFound;
  inline static uint32_t on_change_index = BaseClass::kNotFound;
};

}  // namespace tsr
