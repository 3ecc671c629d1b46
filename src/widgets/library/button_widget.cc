/*
 * Implements a button that places one child, draws a nine-part frame for its current state and
 * turns mouse and controller input into click events. The input handlers change the switch state
 * first and then go through RaiseClick, so click handlers see the new state. Draw asks
 * GetVisualState for the base frame and lays focus and highlight over it with faded alpha. The
 * class object registers the variables whose indices LoadFromSource later reads with, so
 * registration has to come before loading.
 */
#include "widgets/library/button_widget.h"

#include <algorithm>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/slots/widget_slot_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// The style part shown at each frame position: top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right.
constexpr int32_t kFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
const ParmEnumInteger kSwitchOptions[] = {{"normal", 0}, {"once", 1}, {"toggle", 2}, {}};

// Multiplies the colour's alpha by a fade of 0 to 255 and leaves the other three bytes alone.
// Adding 255 before the shift keeps full opacity exact: 255 * 255 + 255 = 65280, and shifted right
// by 8 that is 255.
uint32_t ScaledAlpha(uint32_t colour, uint32_t fade) {
  const uint32_t alpha = std::min<uint32_t>(255, ((colour >> 24) * fade + 255) >> 8);
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// Climbs from the widget to its ancestors. The root counts as part of its own subtree, and a null
// widget is in none.
bool InSubtree(const Widget* root, const Widget* widget) {
  for (const Widget* w = widget; w != nullptr; w = w->GetParent()) {
    if (w == root) return true;
  }
  return false;
}

// Null when the child has no slot or one of another kind; the callers then use a default
// AlignableSlot, so the child is still placed and measured.
const AlignableSlot* ChildSlot(const Widget* child) {
  WidgetSlot* slot = child->GetSlot();
  return slot != nullptr && slot->IsA(AlignableSlot::kClassHash)
             ? static_cast<const AlignableSlot*>(slot)
             : nullptr;
}

}  // namespace

void ButtonWidget::ArrangeChildren() {
  Widget* child = GetFirstChild();
  if (child == nullptr || !child->IsVisible()) return;
  if (child->GetNextSibling() != nullptr) {
    // The extra children are reported but not placed; the first one is still arranged below.
    LogPrintf(ERROR, GUI, "Button must have only one child");
  }
  const AlignableSlot* slot = ChildSlot(child);
  const AlignableSlot fallback;
  if (slot == nullptr) slot = &fallback;
  // The null desired size makes AlignChildRect measure the child itself, unless both directions
  // stretch.
  child->SetScreenRect(AlignChildRect(GetScreenRect(), slot->GetPadding(),
                                      slot->GetHorizontalAlign(), slot->GetVerticalAlign(), child,
                                      nullptr, nullptr));
}

Vector2 ButtonWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Widget* child = GetFirstChild();
  if (child == nullptr || !child->IsVisible()) return Widget::Measure(available, constraint_flags);
  const AlignableSlot* slot = ChildSlot(child);
  const AlignableSlot fallback;
  if (slot == nullptr) slot = &fallback;
  const WidgetPadding& padding = slot->GetPadding();
  const Vector2 pads{padding.left + padding.right, padding.top + padding.bottom};
  // Padding is taken off before the child is asked and added back after. With 100 available and 5
  // on each side the child is offered 90, and an answer of 40 makes the button 50.
  const Vector2 measured =
      child->Measure({available.x - pads.x, available.y - pads.y}, constraint_flags);
  return {measured.x + pads.x, measured.y + pads.y};
}

void ButtonWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // A source of another class still fills the base widget's values, but the switch type and click
  // callbacks stay as they were.
  if (source_class == nullptr || !source_class->IsA(ButtonWidgetClass::kClassHash)) return;
  switch_type_ = source->GetValue<VariableType::kInteger>(ButtonWidgetClass::switch_index);
  BindSourceCallback(WidgetEventClick::kClassHash, source, ButtonWidgetClass::on_click_index);
}

bool ButtonWidget::GetState() {
  if (switch_type_ == kSwitchOnce || switch_type_ == kSwitchToggle) return switch_state_;
  WidgetManager* manager = GetWidgetManager();
  // Only the button itself counts here, whereas GetVisualState also accepts a press on its child.
  return manager != nullptr && manager->GetWidgetUnderCursor() == this &&
         manager->GetPressedWidget(0) == this;
}

bool ButtonWidget::SetState(bool state) {
  const bool previous = switch_state_;
  switch_state_ = state;
  return previous;
}

int32_t ButtonWidget::GetVisualState(uint32_t draw_flags) {
  if ((draw_flags & kDrawFlagDisabled) != 0 || !IsEnabledInHierarchy()) return kDisabled;
  // A "once" button shows its stored state alone. A "toggle" button that is off goes on to the
  // mouse test below, so it also looks pushed while held.
  if (switch_type_ == kSwitchOnce) return switch_state_ ? kPushed : kNormal;
  if (switch_state_) return kPushed;
  WidgetManager* manager = GetWidgetManager();
  if (manager != nullptr && InSubtree(this, manager->GetWidgetUnderCursor()) &&
      InSubtree(this, manager->GetPressedWidget(0))) {
    return kPushed;
  }
  return kNormal;
}

void ButtonWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const uint32_t colour = PackWidgetColour(context->colour);
  const int32_t state = GetVisualState(context->widget_flags);
  DrawStyledFrame(*context, r, *style, state, colour, kFrameParts);
  if (state == kDisabled) return;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) {
    // Overlays come after the base frame, so they blend over it: focus first, then the highlight.
    // Only the top byte of the returned value is used, as the fade.
    const uint32_t fade = workspace->GetFocusFadeAlpha(this) >> 24;
    if (fade != 0)
      DrawStyledFrame(*context, r, *style, kFocus, ScaledAlpha(colour, fade), kFrameParts);
  }
  WidgetManager* manager = GetWidgetManager();
  const uint32_t hover = manager != nullptr ? manager->GetHighlightAlpha(this) >> 24 : 0;
  if (hover != 0 && state != kPushed) {
    // A style without highlight items shows its focus frame under the cursor instead.
    const int32_t overlay = style->GetStateItemCount(kHighlight) != 0 ? kHighlight : kFocus;
    DrawStyledFrame(*context, r, *style, overlay, ScaledAlpha(colour, hover), kFrameParts);
  }
}

void ButtonWidget::RaiseClick(int32_t x, int32_t y, int32_t button) {
  // A click handler may release the last outside reference to this button, so it is held until the
  // dispatch has returned.
  RefPtr<Widget> hold(this);
  WidgetEventClick click(this, x, y, button);
  DispatchEvent(click);
}

bool ButtonWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabled() || event.widget != this ||
      (switch_type_ != kSwitchOnce && switch_type_ != kSwitchToggle)) {
    return false;
  }
  // Other mouse buttons raise the click without switching. A "once" button stays on when pressed
  // again; only SetState turns it off.
  if (event.button == 0) switch_state_ = switch_type_ == kSwitchOnce ? true : !switch_state_;
  RaiseClick(event.x, event.y, event.button);
  // The press goes on to the parents.
  return false;
}

bool ButtonWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  WidgetManager* manager = GetWidgetManager();
  // The release must come from the same mouse button that went down on this widget, so a press
  // begun elsewhere and released here is no click.
  if (!IsEnabled() || switch_type_ != kSwitchNormal || event.widget != this || manager == nullptr ||
      manager->GetPressedWidget(event.button) != this) {
    return false;
  }
  RaiseClick(event.x, event.y, event.button);
  return true;
}

bool ButtonWidget::OnController(WidgetEventController& event) {
  if (IsEnabled() && event.widget == this && event.control == ControlID::SELECT &&
      event.state == 1) {
    if (switch_type_ == kSwitchOnce) switch_state_ = true;
    if (switch_type_ == kSwitchToggle) switch_state_ = !switch_state_;
    // RaiseClick's own hold ends when it returns, and IsDying is read after that, so a second hold
    // is needed here.
    RefPtr<Widget> hold(this);
    RaiseClick(event.x, event.y, 0);
    if (IsDying()) return true;
  }
  return UIWidget::OnController(event);
}

ButtonWidgetClass::ButtonWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  // The names are registered in index order, so they have to stay in step with the State values
  // and part numbers used for drawing.
  RegisterStateNames(ButtonWidget::kStateNames);
  RegisterImagePartNames(ButtonWidget::kPartNames);
}

void ButtonWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Switch",
       .default_text = "normal",
       .editor_kind = "combobox",
       .description = "Switch type",
       .options = kSwitchOptions,
       .category = "Button",
       .index = &switch_index,
       .category_sort_order = -50},
      {.type = VariableType::kObjectArray,
       .name = "OnClick",
       .editor_kind = "callback",
       .object_class = "Callback",
       .category = "Events",
       .index = &on_click_index},
  };
  // Registration fills switch_index and on_click_index through the rows' index pointers.
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void ButtonWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateAlignableSlotSource(out, "ButtonWidgetSlot");
}

RefPtr<WidgetStyle> ButtonWidgetClass::CreateStyle(uint32_t state_count, uint32_t part_count,
                                                   BaseContainer* style_source) {
  return RefPtr<WidgetStyle>(new ButtonWidgetStyle(state_count, part_count));
}

void CreateAlignableSlotSource(RefPtr<BaseContainer>& out, const char* name) {
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return;
  // A name that is unknown or belongs to another kind of class gives null, and each early return
  // leaves `out` as it was passed in.
  auto* slot_class = ItemCast<AlignableSlotClass>(manager->GetWidgetClasses()->FindBaseClass(name));
  if (slot_class == nullptr) return;
  out = slot_class->CreateContainer(slot_class->NewObjectName());
}

}  // namespace tsr
