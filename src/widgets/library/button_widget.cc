#include "widgets/library/button_widget.h"

#include "reflection/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/slots/widget_slot_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// The style part shown at each frame position: top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right.
constexpr int32_t kFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};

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
  const AlignableSlot* slot = ChildSlot(child);
  const AlignableSlot fallback;
  if (slot == nullptr) slot = &fallback;
  child->SetScreenRect(AlignChildRect(GetScreenRect(), slot->GetPadding(),
                                      slot->GetHorizontalAlign(), slot->GetVerticalAlign(), child,
                                      nullptr, nullptr));
}

Vector2 ButtonWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Widget* child = GetFirstChild();
  if (child == nullptr || !child->IsVisible()) return Widget::Measure(available, constraint_flags);
  const Vector2 measured = child->Measure(available, constraint_flags);
  const AlignableSlot* slot = ChildSlot(child);
  if (slot == nullptr) return measured;
  const WidgetPadding& padding = slot->GetPadding();
  return {measured.x + padding.left + padding.right, measured.y + padding.top + padding.bottom};
}

int32_t ButtonWidget::GetVisualState() {
  if (!IsEnabledInHierarchy()) return kDisabled;
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  if (workspace != nullptr && workspace->GetFocusedWidget() == this) return kFocus;
  return kNormal;
}

void ButtonWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetColor& color = GetColor();
  const float channels[4] = {color.r, color.g, color.b, color.a * GetOpacity()};
  DrawStyledFrame(*context, GetScreenRect(), *style, GetVisualState(), PackWidgetColour(channels),
                  kFrameParts);
}

bool ButtonWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  WidgetManager* manager = GetWidgetManager();
  if (!IsEnabled() || manager == nullptr || manager->GetPressedWidget(event.button) != this) {
    return false;
  }
  RefPtr<Widget> hold(this);
  WidgetEventClick click(this, event.x, event.y, event.button);
  DispatchEvent(click);
  return true;
}

ButtonWidgetClass::ButtonWidgetClass(const char* name, BaseClass* parent)
    : UIWidgetClass(name, parent) {
  RegisterStateNames(ButtonWidget::kStateNames);
  RegisterImagePartNames(ButtonWidget::kPartNames);
}

void ButtonWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateAlignableSlotSource(out, "ButtonWidgetSlot");
}

Widget* ButtonWidgetClass::CreateWidget() {
  auto* widget = new ButtonWidget();
  widget->SetWidgetClass(this);
  return widget;
}

RefPtr<WidgetStyle> ButtonWidgetClass::CreateStyle(uint32_t state_count, uint32_t part_count,
                                                   BaseContainer* style_source) {
  return RefPtr<WidgetStyle>(new ButtonWidgetStyle(state_count, part_count));
}

void CreateAlignableSlotSource(RefPtr<BaseContainer>& out, const char* name) {
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return;
  auto* slot_class = ItemCast<AlignableSlotClass>(manager->GetWidgetClasses()->FindBaseClass(name));
  if (slot_class == nullptr) return;
  out = slot_class->CreateContainer(slot_class->NewObjectName());
}

}  // namespace tsr
