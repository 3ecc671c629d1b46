/*
 * Turns pointer positions and controller steps into a number within a range and reports the result
 * as change events. A left press sets dragging_ and captures the mouse, moves then run through
 * ValueAt and RaiseChange, and the release drops both before the finishing event goes out. The
 * value is stored before the event is raised, so a handler that asks GetCurrent gets the new one.
 * Draw keeps no state of its own and derives the filled part from the same fields.
 */
#include "widgets/library/controls/slider_widget.h"

#include <algorithm>
#include <cmath>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/controls/bar_frame.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// Written out because std::clamp is undefined when the low end exceeds the high end, which the
// range setters allow. With 10 and 5 as the ends, every finite value gives 10.
float Clamp(float value, float minimum, float maximum) {
  // The minimum wins when the two ends cross.
  return std::max(std::min(value, maximum), minimum);
}

// Scales the top byte by a fade of 0 to 255 and leaves the colour bits alone. Adding 255 before
// the shift keeps full strength exact: 255 * 255 + 255 is 65280, and shifted by 8 that is 255
// again.
uint32_t SliderScaledAlpha(uint32_t colour, uint32_t fade) {
  const uint32_t alpha = std::min<uint32_t>(255, ((colour >> 24) * fade + 255) >> 8);
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

}  // namespace

void SliderWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // Without this check the slider's indices would be used on a source of another class. The fields
  // keep their initial values instead.
  if (source_class == nullptr || !source_class->IsA(SliderWidgetClass::kClassHash)) return;
  using C = SliderWidgetClass;
  minimum_ = source->GetValue<VariableType::kScalar>(C::minimum_index);
  maximum_ = source->GetValue<VariableType::kScalar>(C::maximum_index);
  current_ = source->GetValue<VariableType::kScalar>(C::current_index);
  step_ = source->GetValue<VariableType::kScalar>(C::step_index);
  vertical_ = source->GetValue<VariableType::kBoolean>(C::vertical_index);
  flipped_ = source->GetValue<VariableType::kBoolean>(C::flipped_index);
  desired_size_ = *source->GetValue<VariableType::kVector2>(C::size_index);
  BindSourceCallback(WidgetEventChange::kClassHash, source, C::on_change_index);
}

void SliderWidget::SetCurrent(float value) {
  // Clamp lets a NaN through, so it has to be stopped here.
  if (!std::isfinite(value)) return;
  current_ = Clamp(value, minimum_, maximum_);
}

// Maps the distance along the slider to the range. With x 100, width 200, range 0 to 100 and step
// 10, a pointer at 167 is 67 along, which gives 33.5, then 3.35 steps, then 30. Flipped, the
// distance is 133, which gives 66.5 and snaps to 70.
float SliderWidget::ValueAt(int32_t x, int32_t y) const {
  const WidgetRect& r = GetScreenRect();
  const float start = vertical_ ? r.y : r.x;
  const float length = vertical_ ? r.height : r.width;
  const auto at = static_cast<float>(vertical_ ? y : x);
  // Keeps the division below from dividing by zero.
  if (!(length > 0.0f)) return Clamp(minimum_, minimum_, maximum_);
  // The distance can be negative or longer than the slider, as captured moves arrive from outside
  // it; the final Clamp takes care of that.
  const float distance = flipped_ ? start + length - at : at - start;
  float value = distance / length * (maximum_ - minimum_) + minimum_;
  if (step_ > 0.0f) {
    // Steps are counted from the minimum, not from zero: minimum 5 and step 10 give 5, 15, 25.
    value = std::nearbyint(distance / length * (maximum_ - minimum_) / step_) * step_ + minimum_;
  }
  // Snapping can overshoot: with range 0 to 50 and step 30, the far end rounds to two steps, 60,
  // and is cut back to 50.
  return Clamp(value, minimum_, maximum_);
}

void SliderWidget::RaiseChange(int32_t x, int32_t y, bool finished) {
  // A handler may drop the last other reference to the slider. The hold ends with this method, so
  // callers touch no member after it.
  RefPtr<Widget> hold(this);
  WidgetEventChange event(this, x, y, finished ? 1 : 0);
  DispatchEvent(event);
}

bool SliderWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabled() || event.widget != this) return false;
  // Other buttons are consumed without effect.
  if (event.button == 0) {
    dragging_ = true;
    // The drag's moves and release come back here wherever the pointer goes.
    if (WidgetManager* manager = GetWidgetManager()) manager->SetMouseCapture(this);
    current_ = ValueAt(event.x, event.y);
    RaiseChange(event.x, event.y, false);
  }
  return true;
}

bool SliderWidget::OnMouseMove(WidgetEventMouseMove& event) {
  WidgetManager* manager = GetWidgetManager();
  // The drag flag and the manager's pressed widget must agree, so a drag flag left over from an
  // earlier press does not move the value.
  if (!IsEnabled() || !dragging_ || manager == nullptr || manager->GetPressedWidget(0) != this) {
    return false;
  }
  current_ = ValueAt(event.x, event.y);
  RaiseChange(event.x, event.y, false);
  return true;
}

bool SliderWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  // Ends the drag before the enabled check, so a slider disabled in the middle of a drag still
  // lets go of the mouse.
  if (event.button == 0 && dragging_) {
    dragging_ = false;
    WidgetManager* manager = GetWidgetManager();
    // Leaves the capture alone if another widget has taken it since.
    if (manager != nullptr && manager->GetMouseCapture() == this) manager->SetMouseCapture(nullptr);
  }
  if (!IsEnabled() || event.widget != this) return false;
  // The value stays as the last press or move left it; the release position is passed on but not
  // turned into a value.
  if (event.button == 0) RaiseChange(event.x, event.y, true);
  return true;
}

bool SliderWidget::OnController(WidgetEventController& event) {
  if (!IsEnabledInHierarchy()) return false;
  if (event.state != 1 || (event.control != ControlID::LEFT && event.control != ControlID::RIGHT)) {
    return UIWidget::OnController(event);
  }
  // Steps from the current value, not from the grid ValueAt uses: 47 with step 10 goes to 57. LEFT
  // lowers the value even when the slider is flipped.
  const float aim = event.control == ControlID::LEFT ? std::max(current_ - step_, minimum_)
                                                     : std::min(current_ + step_, maximum_);
  // At the end of the range nothing changes and no event is raised, yet the key is still consumed.
  if (aim != current_) {
    // Applies the bound the step did not check: a loaded value of 150 with maximum 100 and step 1
    // gives 149 on LEFT, which is stored as 100.
    current_ = Clamp(aim, minimum_, maximum_);
    RaiseChange(0, 0, true);
  }
  return true;
}

void SliderWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const uint32_t colour = PackWidgetColour(context->colour);
  const int32_t state = IsEnabled() ? kNormal : kDisabled;
  DrawBackgroundFrame(*context, r, *style, state, colour);
  // The focus frame goes over the normal one with its alpha scaled by the fade, and under the bar
  // drawn below.
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) {
    const uint32_t fade = workspace->GetFocusFadeAlpha(this) >> 24;
    if (fade != 0)
      DrawBackgroundFrame(*context, r, *style, kFocus, SliderScaledAlpha(colour, fade));
  }
  DrawBarFrame(*context, r, *style, state, colour,
               FilledBarRect(r, minimum_, maximum_, current_, vertical_, flipped_));
}

SliderWidgetClass::SliderWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(SliderWidget::kStateNames);
  RegisterImagePartNames(SliderWidget::kPartNames);
}

void SliderWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The "current" default here is 50 while the field starts at 0, so a slider that was not loaded
  // from a source begins at a different value.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector2,
       .name = "Size",
       .default_text = "256 32",
       .editor_kind = "editbox",
       .description = "Desired size of the slider",
       .category = "Appearance",
       .index = &size_index},
      {.type = VariableType::kScalar,
       .name = "minimum",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "Minimum",
       .category = "Slider",
       .index = &minimum_index},
      {.type = VariableType::kScalar,
       .name = "maximum",
       .default_text = "100",
       .editor_kind = "editbox",
       .description = "Maximum",
       .category = "Slider",
       .index = &maximum_index},
      {.type = VariableType::kScalar,
       .name = "step",
       .default_text = "1",
       .editor_kind = "editbox",
       .description = "Step",
       .category = "Slider",
       .index = &step_index},
      {.type = VariableType::kScalar,
       .name = "current",
       .default_text = "50",
       .editor_kind = "editbox",
       .description = "Current",
       .category = "Slider",
       .index = &current_index},
      {.type = VariableType::kBoolean,
       .name = "vertical",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Vertical orientation",
       .category = "Slider",
       .index = &vertical_index},
      {.type = VariableType::kBoolean,
       .name = "flipped",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Flipped direction",
       .category = "Slider",
       .index = &flipped_index},
      OnChangeRow(&on_change_index),
  };
  // The result is dropped because this kind has no inherited defaults of its own to change.
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
