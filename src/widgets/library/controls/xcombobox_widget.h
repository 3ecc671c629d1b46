#pragma once
// XComboBoxWidget: a choice control that shows one item of a list of texts between a left and
// a right arrow. A click on an arrow steps back or forth with wrap-around; every handled click
// raises WidgetEventChange. A controller's SELECT makes it active, LEFT and RIGHT then step, and
// BACK, UP or DOWN leave it. It never steps to or draws an item it does not have.
//
//   combo->AddItem("#difficulty_easy");
//   combo->SetCurrentItem(-1);   // the last item

#include <cstdint>
#include <vector>

#include "system/strings/unicode_string.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class XComboBoxWidget : public UIWidget {
  TSR_TYPED_ITEM(XComboBoxWidget, UIWidget);

 public:
  enum State : int32_t { kNormal = 0, kDisabled = 1, kFocus = 2, kHighlight = 3 };
  enum Part : int32_t { kNone = 0, kLeftArrow = 1, kRightArrow = 2 };
  enum ImagePart : int32_t { kArrowLeftImage = 9, kArrowRightImage = 10 };
  static constexpr const char* kStateNames[] = {"Normal", "Disabled", "Focus", "Highlight",
                                                nullptr};
  static constexpr const char* kPartNames[] = {"LeftTop",     "Top",       "RightTop",   "Right",
                                               "RightBottom", "Bottom",    "LeftBottom", "Left",
                                               "Center",      "ArrowLeft", "ArrowRight", nullptr};
  // Layouts and scripts list a few dozen choices; past this a list takes no more.
  static constexpr uint32_t kMaxItems = 4096;
  static constexpr float kMinWidth = 32.0f;

  void LoadFromSource(BaseContainer* source) override;
  bool IsFocusableByDefault() const override { return true; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  bool OnClick(WidgetEventClick& event) override;
  bool OnFocusLost(WidgetEventFocusLost& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  bool OnController(WidgetEventController& event) override;

  // The stored index; it may lie past the items after a removal, and is then shown and stepped
  // from as the last item.
  int32_t GetCurrentItem() const { return current_; }
  // With items: the index, at most the last (a negative one counts as past the end); without: 0.
  void SetCurrentItem(int32_t index);
  int32_t GetNumItems() const { return static_cast<int32_t>(items_.size()); }
  // The translated text appended; its index, or −1 when the list is full.
  int32_t AddItem(const char* text);
  void SetItem(int32_t index, const char* text);
  void ClearAll();
  void RemoveItem(int32_t index);
  const UnicodeString* GetItem(int32_t index) const;
  int32_t GetFontSize() const { return font_size_; }
  bool IsActive() const { return (flags_ & kActive) != 0; }
  // The part of the combo box at pixel column `x`: an arrow or none.
  int32_t HitPart(int32_t x) const;

 private:
  static constexpr uint8_t kControllerStep = 1;
  static constexpr uint8_t kActive = 2;

  // The item shown: the current one, kept inside the items.
  int32_t ShownItem() const;
  float ImageWidth(int32_t state, int32_t part) const;
  float ImageHeight(int32_t state, int32_t part) const;
  void DrawFrameAndArrows(WidgetDrawContext& context, const WidgetRect& r, int32_t frame_state,
                          int32_t arrow_state, uint32_t colour, int32_t pushed);

  std::vector<UnicodeString> items_;
  int32_t current_ = 0;
  int32_t hot_part_ = kNone;
  int32_t pressed_part_ = kNone;
  int32_t font_size_ = 24;
  uint8_t flags_ = 0;
};

class XComboBoxWidgetClass : public WidgetClassOf<XComboBoxWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(XComboBoxWidgetClass, UIWidgetClass);

 public:
  XComboBoxWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t font_properties_index = BaseClass::kNotFound;
  inline static uint32_t font_size_index = BaseClass::kNotFound;
  inline static uint32_t items_index = BaseClass::kNotFound;
  inline static uint32_t on_change_index = BaseClass::kNotFound;
};

}  // namespace tsr
