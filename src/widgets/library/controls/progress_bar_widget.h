#pragma once
// ProgressBarWidget: shows a value between a minimum and a maximum as a bar, the style's bar
// frame cut to the filled part over an optional background frame. It takes no input and its
// size comes from its slot.
//
//   bar->SetCurrent(-5);   // stores the minimum

#include <cmath>
#include <cstdint>

#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class ProgressBarWidget : public UIWidget {
  TSR_TYPED_ITEM(ProgressBarWidget, UIWidget);

 public:
  enum State : int32_t { kNormal = 0, kDisabled = 1 };
  static constexpr const char* kStateNames[] = {"Normal", "Disabled", nullptr};

  void LoadFromSource(BaseContainer* source) override;
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override { return {0.0f, 0.0f}; }
  void Draw(WidgetDrawContext* context) override;

  float GetMin() const { return minimum_; }
  float GetMax() const { return maximum_; }
  float GetCurrent() const { return current_; }
  bool GetDrawBackground() const { return draw_background_; }
  // Values that are not numbers are refused: the old ones stay.
  void SetMin(float minimum) {
    if (std::isfinite(minimum)) minimum_ = minimum;
  }
  void SetMax(float maximum) {
    if (std::isfinite(maximum)) maximum_ = maximum;
  }
  // Clamped to the range, the minimum winning.
  void SetCurrent(float value);
  void SetDrawBackground(bool draw) { draw_background_ = draw; }
  void SetVertical(bool vertical) { vertical_ = vertical; }
  void SetFlipped(bool flipped) { flipped_ = flipped; }

 private:
  float minimum_ = 0.0f;
  float maximum_ = 100.0f;
  float current_ = 50.0f;
  bool vertical_ = false;
  bool flipped_ = false;
  bool draw_background_ = true;
};

class ProgressBarWidgetClass : public WidgetClassOf<ProgressBarWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(ProgressBarWidgetClass, UIWidgetClass);

 public:
  ProgressBarWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t minimum_index = BaseClass::kNotFound;
  inline static uint32_t maximum_index = BaseClass::kNotFound;
  inline static uint32_t current_index = BaseClass::kNotFound;
  inline static uint32_t vertical_index = BaseClass::kNotFound;
  inline static uint32_t flipped_index = BaseClass::kNotFound;
  inline static uint32_t draw_background_index = BaseClass::kNotFound;
};

}  // namespace tsr
