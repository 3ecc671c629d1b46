#pragma once
// ScrollLayoutWidget: a styled viewport over one child, its content. The content is laid out at
// its own size in the scrolled direction(s) and shifted by the scroll position, two fractions
// from 0 (left, top) to 1 (right, bottom). The wheel, a thumb drag, a click on the track,
// scripts and focus navigation move it; every change is announced by WidgetEventScrollChange,
// and changes from track clicks, focus navigation and scripts (unless they ask otherwise) are
// first offered as WidgetEventNeedScroll, which a handler may take over.
//
//   scroll->SetScrollPosition({0.0f, 0.5f}, false, false);  // halfway down, offered first
//
// The framework knows it by class hash: invalidation inside the content queues it, and focus
// navigation scrolls the newly focused widget into view (ScrollIntoView).

#include <cstdint>

#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class ScrollLayoutWidget : public UIWidget {
  TSR_TYPED_ITEM(ScrollLayoutWidget, UIWidget);

 public:
  // Bits of the scroll direction.
  static constexpr int32_t kHorizontal = 1;
  static constexpr int32_t kVertical = 2;
  enum DragMode : uint8_t { kNoDrag = 0, kDragHorizontal = 1, kDragVertical = 2 };
  enum State : int32_t { kNormal = 0, kDisabled = 1, kFocus = 2 };
  enum Part : int32_t {
    kBackgroundTop = 0,
    kBackgroundCenter = 1,
    kBackgroundBottom = 2,
    kBarTop = 3,
    kBarCenter = 4,
    kBarBottom = 5,
  };
  static constexpr const char* kStateNames[] = {"Normal", "Disabled", "Focus", nullptr};
  static constexpr const char* kPartNames[] = {"ScrollBackgroundTop",
                                               "ScrollBackgroundCenter",
                                               "ScrollBackgroundBottom",
                                               "ScrollBarTop",
                                               "ScrollBarCenter",
                                               "ScrollBarBottom",
                                               nullptr};
  // The colour of a thumb while it is dragged.
  static constexpr uint32_t kDraggedThumbColour = 0xFF999999;
  // Layout units one wheel notch moves.
  static constexpr float kWheelStep = 10.0f;

  // The view less the bars' room (kept whether or not the bars show).
  WidgetRect GetChildClipRect() const override;
  // The styled widget's properties, then "ScrollDirection" and "Scrollbar Always Visible".
  void LoadFromSource(BaseContainer* source) override;
  bool IsScrollContainer() const override { return true; }
  void ScrollIntoView(const WidgetRect& rect) override { ScrollToView(rect); }
  int32_t GetChildCapacity() const override { return GetFirstChild() == nullptr ? 1 : 0; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;
  void Draw(WidgetDrawContext* context) override;
  WidgetSlotPtr CreateChildSlot() override;
  uint32_t GetChildSlotTypeId() const override;

  // The click the widget raises on a release: a click on a bar's track centres the thumb there.
  bool OnClick(WidgetEventClick& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  bool OnMouseWheel(WidgetEventMouseWheel& event) override;

  // Scrolls as little as shows `rect` (pixels); a rectangle larger than the view shows its left
  // or top edge. Offered first; the layout runs at once.
  void ScrollToView(const WidgetRect& rect);
  // Every change of the position: refused when not finite (NaN passes any clamp), clamped to
  // [0, 1], nothing when unchanged, else offered as
  // NeedScroll (unless `skip_offer`), stored and announced as ScrollChange; then the layout runs
  // at once (`update_now`) or is invalidated.
  void SetScrollPosition(Vector2 position, bool skip_offer, bool update_now);
  Vector2 GetScrollPosition() const { return position_; }
  // The scrolled distance in pixels per direction, and its setter (through SetScrollPosition;
  // non-finite pixels are refused, as are non-finite rectangles in ScrollToView).
  Vector2 GetScrollPixels();
  void SetScrollPixels(Vector2 pixels, bool skip_offer);

  // The bars' thickness: the wider of the bar's and the track's centre image of the style row in
  // use; 0 without a style.
  float GetBarThickness() const;
  int32_t GetScrollDirection() const { return direction_; }
  void SetScrollDirection(int32_t direction) { direction_ = direction; }
  bool IsScrollbarAlwaysVisible() const { return always_visible_; }
  Vector2 GetViewFractions() const { return view_fraction_; }
  Vector2 GetContentSize() const { return content_size_; }
  uint8_t GetDragMode() const { return drag_mode_; }

 private:
  bool ScrollsHorizontally() const { return (direction_ & kHorizontal) != 0; }
  bool ScrollsVertically() const { return (direction_ & kVertical) != 0; }
  // The style row the bars use: Disabled only while the widget is.
  int32_t BarRow(bool disabled) const;
  float ImageWidth(int32_t row, int32_t part) const;
  float ImageHeight(int32_t row, int32_t part) const;
  // Which bar zone (pixels) holds the point: kDragVertical, kDragHorizontal or kNoDrag.
  uint8_t HitZone(int32_t x, int32_t y) const;
  // The thumb's length and start along a bar of `length` pixels.
  struct Thumb {
    float length;
    float start;
  };
  Thumb ThumbOf(uint8_t zone) const;
  // The position component that centres the thumb (less the grab offset) on `cursor`.
  float PositionAt(uint8_t zone, float cursor, float grab) const;
  void DrawVerticalBar(WidgetDrawContext& context, const WidgetRect& rect, int32_t row,
                       uint32_t colour, float corner);
  void DrawHorizontalBar(WidgetDrawContext& context, const WidgetRect& rect, int32_t row,
                         uint32_t colour, float corner);

  int32_t direction_ = kVertical;
  Vector2 view_fraction_{1.0f, 1.0f};
  Vector2 position_{0.0f, 0.0f};
  Vector2 content_size_{0.0f, 0.0f};
  float grab_offset_ = 0.0f;
  uint8_t drag_mode_ = kNoDrag;
  bool always_visible_ = false;
};

class ScrollLayoutWidgetClass : public WidgetClassOf<ScrollLayoutWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(ScrollLayoutWidgetClass, UIWidgetClass);

 public:
  // Registers the state and image part names.
  ScrollLayoutWidgetClass(const char* name, BaseClass* parent);

  // The styled properties, then "ScrollDirection" and "Scrollbar Always Visible" (category
  // "Scroll layout"); "Ignore Cursor" defaults to 0 and "Clipping" to 1.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return 1; }

  inline static uint32_t direction_index = BaseClass::kNotFound;
  inline static uint32_t always_visible_index = BaseClass::kNotFound;
};

}  // namespace tsr
