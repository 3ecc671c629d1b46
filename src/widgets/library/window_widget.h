#pragma once
// WindowWidget: a styled panel with a title bar above its content. Its children carry frame
// slots and are placed below the title bar. The debug UI reads its state flags: while
// kStateCollapsed is set only the title bar shows, and new items are made hidden.
//
//   auto* window = ItemCast<WindowWidget>(made.Get());
//   slot->SetSize(width, window->GetTitleHeight() + content_height);

#include <cstdint>

#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class WindowWidget : public UIWidget {
  TSR_TYPED_ITEM(WindowWidget, UIWidget);

 public:
  // State flag: the content is folded away under the title bar.
  static constexpr uint32_t kStateCollapsed = 8;
  static constexpr float kDefaultTitleHeight = 24.0f;

  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;
  // The children fill the rectangle below the title bar.
  void ArrangeChildren() override;

  uint32_t GetStateFlags() const { return state_flags_; }
  void SetStateFlags(uint32_t bits) { state_flags_ |= bits; }
  void ClearStateFlags(uint32_t bits) { state_flags_ &= ~bits; }

  // The height of the title bar in reference units; 0 while the title is hidden.
  float GetTitleHeight() const { return title_visible_ ? title_height_ : 0.0f; }
  void SetTitleHeight(float height) { title_height_ = height; }
  bool IsTitleVisible() const { return title_visible_; }
  // Showing or hiding the title moves the content: the layout is invalidated on a change.
  void SetTitleVisible(bool visible);

 private:
  uint32_t state_flags_ = 0;
  float title_height_ = kDefaultTitleHeight;
  bool title_visible_ = true;
};

class WindowWidgetClass : public UIWidgetClass {
  TSR_TYPED_ITEM(WindowWidgetClass, UIWidgetClass);

 public:
  using UIWidgetClass::UIWidgetClass;

  const char* GetCategory() const override { return "Basic"; }
  uint32_t GetWidgetTypeId() const override { return WindowWidget::kClassHash; }
  const char* GetWidgetTypeName() const override { return "WindowWidget"; }
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return 2147483647; }
  Widget* CreateWidget() override;
};

}  // namespace tsr
