#pragma once
// WindowWidget: a movable, resizable, collapsible styled frame with an optional title bar. Its
// children carry frame slots and are placed below the title bar. A left press in the title bar
// starts a drag that moves the window's own frame slot; one in the bottom-right square (as large
// as the title bar is high) resizes it; one in the title bar's last 16 pixels also folds the
// window to its title. The debug UI reads the collapsed bit and the title height.
//
//   auto* window = ItemCast<WindowWidget>(made.Get());
//   slot->SetSize(width, window->GetTitleHeight() + content_height);

#include <cstdint>

#include "system/strings/unicode_string.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class WindowWidget : public UIWidget {
  TSR_TYPED_ITEM(WindowWidget, UIWidget);

 public:
  // Bits of the window's state byte.
  static constexpr uint32_t kStateTitleVisible = 1;
  static constexpr uint32_t kStateDragging = 2;
  static constexpr uint32_t kStateResizing = 4;
  static constexpr uint32_t kStateCollapsed = 8;
  static constexpr uint32_t kStateCollapsible = 16;
  static constexpr float kDefaultTitleSize = 30.0f;
  // The collapse zone at the right end of the title bar, in pixels.
  static constexpr float kCollapseZone = 16.0f;

  enum State : int32_t { kNormal = 0, kDisabled = 1 };
  enum Part : int32_t { kTitleLeftTop = 9, kTitleTop = 10, kTitleRightTop = 11, kTitleBottom = 14 };
  static constexpr const char* kStateNames[] = {"Normal", "Disabled", nullptr};
  static constexpr const char* kPartNames[] = {"LeftTop",     "Top",
                                               "RightTop",    "Right",
                                               "RightBottom", "Bottom",
                                               "LeftBottom",  "Left",
                                               "Center",      "TitleLeftTop",
                                               "TitleTop",    "TitleRightTop",
                                               "TitleRight",  "TitleRightBottom",
                                               "TitleBottom", "TitleLeftBottom",
                                               "TitleLeft",   "TitleCenter",
                                               nullptr};

  WidgetRect GetClipRect() const override;
  WidgetRect GetChildClipRect() const override;
  void LoadFromSource(BaseContainer* source) override;
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;
  // The children fill the rectangle below the title bar.
  void ArrangeChildren() override;
  void RelayoutChild(Widget* child) override;

  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;

  uint32_t GetStateFlags() const { return state_flags_; }
  void SetStateFlags(uint32_t bits) { state_flags_ |= bits; }
  void ClearStateFlags(uint32_t bits) { state_flags_ &= ~bits; }

  // The title bar's height in layout units: 0 while the title is hidden, else the title size
  // plus the style's TitleRightTop and TitleBottom heights over the DPI scale.
  float GetTitleHeight() const;
  float GetTitleSize() const { return title_size_; }
  void SetTitleSize(float size) { title_size_ = size; }
  bool IsTitleVisible() const { return (state_flags_ & kStateTitleVisible) != 0; }
  // Showing or hiding the title moves the content: the layout is invalidated on a change.
  void SetTitleVisible(bool visible);
  void SetCollapsible(bool collapsible);
  bool IsCollapsed() const { return (state_flags_ & kStateCollapsed) != 0; }
  // Folds the window to its title bar (hiding every child) or unfolds it (showing them all).
  void SetCollapsed(bool collapsed);
  const UnicodeString& GetTitle() const { return title_; }
  // Translated as a layout's title is.
  void SetTitle(const char* title);

 private:
  // The DPI scale of the workspace, 1 without one.
  float DpiScale() const;
  // The height of a part of the style in the state; 0 without a style or image.
  float PartHeight(int32_t state, int32_t part) const;
  float PartWidth(int32_t state, int32_t part) const;
  void DrawTitleText(WidgetDrawContext& context, uint32_t colour, float s) const;

  UnicodeString title_;
  float clip_insets_[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, right, top, bottom
  float title_size_ = kDefaultTitleSize;
  float grab_x_ = 0.0f;
  float grab_y_ = 0.0f;
  uint32_t state_flags_ = kStateTitleVisible | kStateCollapsible;
};

class WindowWidgetClass : public WidgetClassOf<WindowWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(WindowWidgetClass, UIWidgetClass);

 public:
  WindowWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }

  inline static uint32_t title_index = BaseClass::kNotFound;
  inline static uint32_t title_visible_index = BaseClass::kNotFound;
  inline static uint32_t title_size_index = BaseClass::kNotFound;
  inline static uint32_t collapsible_index = BaseClass::kNotFound;
  inline static uint32_t font_properties_index = BaseClass::kNotFound;
};

}  // namespace tsr
