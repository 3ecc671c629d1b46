#pragma once
// SliderWidget: picks a number between a minimum and a maximum in steps, by pressing and
// dragging along it or with the controller's LEFT and RIGHT. It draws its style's frame and,
// cut to the filled part, the bar frame. Every move raises WidgetEventChange (finished 0 while
// dragging, 1 on release and controller steps). Setters raise nothing.
//
//   slider->SetRange(0, 100);
//   slider->SetCurrent(150);   // stores 100

#include <cmath>
#include <cstdint>

#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class SliderWidget : public UIWidget {
  TSR_TYPED_ITEM(SliderWidget, UIWidget);

 public:
  enum State : int32_t { kNormal = 0, kFocus = 1, kDisabled = 2 };
  static constexpr const char* kStateNames[] = {"Normal", "Focus", "Disabled", nullptr};
  static constexpr const char* kPartNames[] = {
      "LeftTop",       "Top",         "RightTop",  "Right",          "RightBottom",
      "Bottom",        "LeftBottom",  "Left",      "Center",         "BarLeftTop",
      "BarTop",        "BarRightTop", "BarRight",  "BarRightBottom", "BarBottom",
      "BarLeftBottom", "BarLeft",     "BarCenter", nullptr};

  void LoadFromSource(BaseContainer* source) override;
  bool IsFocusableByDefault() const override { return true; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override { return desired_size_; }
  void Draw(WidgetDrawContext* context) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  bool OnController(WidgetEventController& event) override;

  float GetMin() const { return minimum_; }
  float GetMax() const { return maximum_; }
  float GetStep() const { return step_; }
  float GetCurrent() const { return current_; }
  // Values that are not numbers are refused: the old ones stay.
  void SetRange(float minimum, float maximum) {
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;
    minimum_ = minimum;
    maximum_ = maximum;
  }
  void SetMin(float minimum) {
    if (std::isfinite(minimum)) minimum_ = minimum;
  }
  void SetMax(float maximum) {
    if (std::isfinite(maximum)) maximum_ = maximum;
  }
  void SetStep(float step) {
    if (std::isfinite(step)) step_ = step;
  }
  // Clamped to the range, the minimum winning; not snapped to the step.
  void SetCurrent(float value);
  // The value at a point (pixels) of the slider: the nearest step from the start (or the far
  // end when flipped). A step ≤ 0 does not snap; a slider of no length gives the minimum.
  float ValueAt(int32_t x, int32_t y) const;
  bool IsVertical() const { return vertical_; }
  void SetVertical(bool vertical) { vertical_ = vertical; }
  bool IsFlipped() const { return flipped_; }
  void SetFlipped(bool flipped) { flipped_ = flipped; }
  void SetDesiredSize(Vector2 size) { desired_size_ = size; }

 private:
  void RaiseChange(int32_t x, int32_t y, bool finished);

  float minimum_ = 0.0f;
  float maximum_ = 100.0f;
  float current_ = 0.0f;
  float step_ = 1.0f;
  Vector2 desired_size_{256.0f, 32.0f};
  bool vertical_ = false;
  bool flipped_ = false;
  // The left button went down on the slider and has not come up.
  bool dragging_ = false;
};

class SliderWidgetClass : public WidgetClassOf<SliderWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(SliderWidgetClass, UIWidgetClass);

 public:
  SliderWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t size_index = BaseClass::kNotFound;
  inline static uint32_t minimum_index = BaseClass::kNotFound;
  inline static uint32_t maximum_index = BaseClass::kNotFound;
  inline static uint32_t step_index = BaseClass::kNotFound;
  inline static uint32_t current_index = BaseClass::kNotFound;
  inline static uint32_t vertical_index = BaseClass::kNotFound;
  inline static uint32_t flipped_index = BaseClass::kNotFound;
  inline static uint32_t on_change_index = BaseClass::kNotFound;
};

}  // namespace tsr
