#include "widgets/text/text_widget.h"

#include "reflection/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/manager/translate_widget_text.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

bool SameText(const UnicodeString& a, const UnicodeString& b) {
  return a.sv() == b.sv();
}

}  // namespace

void TextWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(TextWidgetClass::kClassHash)) return;
  SetExactFontSize(static_cast<float>(
      source->GetValue<VariableType::kInteger>(TextWidgetClass::font_size_index)));
  SetText(source->GetValue<VariableType::kString>(TextWidgetClass::text_index));
}

void TextWidget::SetText(const char* text) {
  UnicodeString shown;
  TranslateWidgetText(shown, *this, text);
  if (SameText(shown, text_)) return;
  text_ = std::move(shown);
  InvalidateLayout();
}

void TextWidget::SetExactFontSize(float size) {
  if (size == font_size_ && size == min_font_size_) return;
  font_size_ = size;
  min_font_size_ = size;
  InvalidateLayout();
}

Vector2 TextWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  const FontProperties& properties = GetFontProperties();
  if (properties.font == nullptr || text_.IsEmpty()) return {0.0f, 0.0f};
  WidgetTextSize size{0.0f, 0.0f};
  MeasureTextSize(&size, properties, text_.c_str(), static_cast<int32_t>(text_.Length()),
                  font_size_);
  return {size.width, size.height};
}

void TextWidget::Draw(WidgetDrawContext* context) {
  const FontProperties& properties = GetFontProperties();
  if (context == nullptr || properties.font == nullptr || text_.IsEmpty()) return;
  float scale = 1.0f;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) scale = workspace->GetDpiScale();
  const float size = font_size_ * scale;
  const int32_t length = static_cast<int32_t>(text_.Length());
  const WidgetRect& rect = GetScreenRect();
  Vector2 position{rect.x, rect.y};
  const uint32_t flags = GetFlags();
  if ((flags & (WidgetFlags::CENTER | WidgetFlags::VCENTER | WidgetFlags::RALIGN)) != 0) {
    WidgetTextSize measured{0.0f, 0.0f};
    MeasureTextSize(&measured, properties, text_.c_str(), length, size);
    if ((flags & WidgetFlags::CENTER) != 0) {
      position.x += (rect.width - measured.width) * 0.5f;
    } else if ((flags & WidgetFlags::RALIGN) != 0) {
      position.x += rect.width - measured.width;
    }
    if ((flags & WidgetFlags::VCENTER) != 0) position.y += (rect.height - measured.height) * 0.5f;
  }
  const WidgetColor& color = GetColor();
  const float channels[4] = {color.r, color.g, color.b, color.a * GetOpacity()};
  WidgetMatrix identity;
  SetIdentity(identity);
  context->BeginTextPrimitive(properties, 2, &context->clip_rect, identity);
  context->DrawText(properties, position, size, text_.c_str(), length, PackWidgetColour(channels),
                    0.0f);
}

RefPtr<TextWidget> CreateTextWidget(WidgetManager& manager, Widget* parent, WidgetSlotPtr* slot,
                                    uint32_t flags, const WidgetColor* color, int32_t z_order) {
  RefPtr<Widget> made =
      manager.CreateWidget(TextWidget::kClassHash, parent, slot, flags, color, z_order);
  return RefPtr<TextWidget>(ItemCast<TextWidget>(made.Get()));
}

}  // namespace tsr
