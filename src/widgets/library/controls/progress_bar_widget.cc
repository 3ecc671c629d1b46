/*
 * Copies a bar's range, value and orientation from its layout source and paints them as a bar
 * frame over an optional background frame. The property rows carry the addresses of the static
 * indices through which LoadFromSource reads, so the class has to be registered before a source is
 * loaded. Draw works out the filled part from the current fields at each call, so a setter needs
 * no further step to show.
 */
#include "widgets/library/controls/progress_bar_widget.h"

#include <algorithm>
#include <cmath>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/controls/bar_frame.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/style/widget_style.h"

namespace tsr {

void ProgressBarWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The indices belong to this class's properties, so a source of another class is not read
  // through them. The fields then keep their initial 0, 100 and 50.
  if (source_class == nullptr || !source_class->IsA(ProgressBarWidgetClass::kClassHash)) return;
  using C = ProgressBarWidgetClass;
  // The numbers are stored as read, without the clamp in SetCurrent.
  minimum_ = source->GetValue<VariableType::kScalar>(C::minimum_index);
  maximum_ = source->GetValue<VariableType::kScalar>(C::maximum_index);
  current_ = source->GetValue<VariableType::kScalar>(C::current_index);
  vertical_ = source->GetValue<VariableType::kBoolean>(C::vertical_index);
  flipped_ = source->GetValue<VariableType::kBoolean>(C::flipped_index);
  draw_background_ = source->GetValue<VariableType::kBoolean>(C::draw_background_index);
}

void ProgressBarWidget::SetCurrent(float value) {
  // A NaN would pass through both comparisons below and be stored.
  if (!std::isfinite(value)) return;
  // The outer max lets the minimum win: with minimum 10 and maximum 5, the value 7 becomes 5 and
  // then 10.
  current_ = std::max(std::min(value, maximum_), minimum_);
}

void ProgressBarWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  // Both frames use this one snapped rectangle, so their edges line up.
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const uint32_t colour = PackWidgetColour(context->colour);
  // The state comes from the draw context's flag, not from the widget's own IsEnabled as in
  // SliderWidget.
  const int32_t state = (context->widget_flags & kDrawFlagDisabled) != 0 ? kDisabled : kNormal;
  if (draw_background_) DrawBackgroundFrame(*context, r, *style, state, colour);
  // Drawn last, or the background would cover the filled part.
  DrawBarFrame(*context, r, *style, state, colour,
               FilledBarRect(r, minimum_, maximum_, current_, vertical_, flipped_));
}

ProgressBarWidgetClass::ProgressBarWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(ProgressBarWidget::kStateNames);
  // Shares the slider's part table, so a change to that table's order reaches this control too.
  RegisterImagePartNames(SliderWidget::kPartNames);
}

void ProgressBarWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "Minimum",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "Minimum",
       .category = "SimpleProgressBar",
       .index = &minimum_index,
       .category_sort_order = -50},
      {.type = VariableType::kScalar,
       .name = "Maximum",
       .default_text = "100",
       .editor_kind = "editbox",
       .description = "Maximum",
       .category = "SimpleProgressBar",
       .index = &maximum_index,
       .category_sort_order = -50},
      {.type = VariableType::kScalar,
       .name = "Current",
       .default_text = "50",
       .editor_kind = "editbox",
       .description = "Current",
       .category = "SimpleProgressBar",
       .index = &current_index,
       .category_sort_order = -50},
      {.type = VariableType::kBoolean,
       .name = "Vertical",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Vertical orientation",
       .category = "SimpleProgressBar",
       .index = &vertical_index,
       .category_sort_order = -50},
      {.type = VariableType::kBoolean,
       .name = "Flipped",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Flipped direction",
       .category = "SimpleProgressBar",
       .index = &flipped_index,
       .category_sort_order = -50},
      {.type = VariableType::kBoolean,
       .name = "Draw Background",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Toggles the background rendering",
       .category = "SimpleProgressBar",
       .index = &draw_background_index,
       .category_sort_order = -50},
  };
  // Skips RegisterControlVariables, which would make the bar take the cursor by default.
  RegisterConfigVariables<UIWidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
