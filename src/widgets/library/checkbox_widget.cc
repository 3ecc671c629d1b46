#include "widgets/library/checkbox_widget.h"

#include <algorithm>

#include "config/support/config_variable_table.h"
#include "reflection/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/manager/translate_widget_text.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

void CheckBoxWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(CheckBoxWidgetClass::kClassHash)) return;
  checked_ = source->GetValue<VariableType::kBoolean>(CheckBoxWidgetClass::checked_index);
  SetText(source->GetValue<VariableType::kString>(CheckBoxWidgetClass::text_index));
}

void CheckBoxWidget::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  RefPtr<Widget> hold(this);
  // A toggle is complete at once.
  WidgetEventChange event(this, 0, 0, 1);
  DispatchEvent(event);
}

void CheckBoxWidget::SetText(const char* text) {
  UnicodeString shown;
  TranslateWidgetText(shown, *this, text);
  if (shown.sv() == text_.sv()) return;
  text_ = std::move(shown);
  InvalidateLayout();
}

bool CheckBoxWidget::OnClick(WidgetEventClick& event) {
  if (event.widget != this) return false;
  SetChecked(!checked_);
  return true;
}

bool CheckBoxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabledInHierarchy()) return false;
  RefPtr<Widget> hold(this);
  WidgetEventClick click(this, event.x, event.y, event.button);
  DispatchEvent(click);
  return true;
}

Vector2 CheckBoxWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  WidgetTextSize caption{0.0f, kTextSize};
  const FontProperties& properties = GetFontProperties();
  if (properties.font != nullptr && !text_.IsEmpty()) {
    MeasureTextSize(&caption, properties, text_.c_str(), static_cast<int32_t>(text_.Length()),
                    kTextSize);
  }
  const float box = std::max(caption.height, kTextSize);
  const float text_width = text_.IsEmpty() ? 0.0f : kCaptionGap + caption.width;
  return {box + text_width, box};
}

void CheckBoxWidget::Draw(WidgetDrawContext* context) {
  if (context == nullptr) return;
  float scale = 1.0f;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) scale = workspace->GetDpiScale();
  const WidgetRect& rect = GetScreenRect();
  const float box = std::min(rect.height, kTextSize * scale);
  const WidgetColor& color = GetColor();
  const float channels[4] = {color.r, color.g, color.b, color.a * GetOpacity()};
  const uint32_t packed = PackWidgetColour(channels);

  if (const WidgetStyle* style = GetStyle()) {
    const int32_t state = IsEnabledInHierarchy() ? kNormal : kDisabled;
    const int32_t image = style->GetStateImage(state, checked_ ? kChecked : kUnchecked);
    WidgetMatrix identity;
    SetIdentity(identity);
    context->BeginPrimitive(6, style->GetImageSet(), identity);
    context->DrawImageSetImageSized(Vector2{rect.x, rect.y}, Vector2{box, box}, image, packed);
  }
  const FontProperties& properties = GetFontProperties();
  if (properties.font == nullptr || text_.IsEmpty()) return;
  WidgetMatrix identity;
  SetIdentity(identity);
  context->BeginTextPrimitive(properties, 2, &context->clip_rect, identity);
  context->DrawText(properties, Vector2{rect.x + box + kCaptionGap * scale, rect.y},
                    kTextSize * scale, text_.c_str(), static_cast<int32_t>(text_.Length()), packed,
                    0.0f);
}

CheckBoxWidgetClass::CheckBoxWidgetClass(const char* name, BaseClass* parent)
    : UIWidgetClass(name, parent) {
  RegisterStateNames(CheckBoxWidget::kStateNames);
  RegisterImagePartNames(CheckBoxWidget::kPartNames);
}

void CheckBoxWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "checked",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Checked state",
       .category = "CheckBox",
       .index = &checked_index},
      {.type = VariableType::kString,
       .name = "text",
       .default_text = "",
       .editor_kind = "editbox",
       .description = "Caption, translated unless NO_LOCALIZATION is set",
       .category = "CheckBox",
       .index = &text_index},
  };
  RegisterConfigVariables<UIWidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

Widget* CheckBoxWidgetClass::CreateWidget() {
  auto* widget = new CheckBoxWidget();
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
