#include "widgets/render_target/rt_texture_widget_class.h"

#include "config/support/config_variable_table.h"
#include "reflection/variable_type.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/frame/frame_widget_slot_class.h"
#include "widgets/render_target/rt_texture_widget.h"
#include "widgets/slots/slot_source.h"

namespace tsr {

void RTTextureWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "render always",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Render the content every frame",
       .category = "RenderTarget",
       .index = &render_always_index},
      {.type = VariableType::kBoolean,
       .name = "noclear",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Do not clear the render target before drawing",
       .category = "RenderTarget",
       .index = &no_clear_index},
      {.type = VariableType::kInteger,
       .name = "format",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "Pixel format of the render target",
       .category = "RenderTarget",
       .index = &format_index},
      {.type = VariableType::kVector2,
       .name = "size",
       .default_text = "0 0",
       .editor_kind = "editbox",
       .description = "Render target size in pixels, 0 0 for the widget size",
       .category = "RenderTarget",
       .index = &size_index},
  };
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

uint32_t RTTextureWidgetClass::GetWidgetTypeId() const {
  return RTTextureWidget::kClassHash;
}

uint32_t RTTextureWidgetClass::GetSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

void RTTextureWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<FrameWidgetSlotClass>(out);
}

Widget* RTTextureWidgetClass::CreateWidget() {
  auto* widget = new RTTextureWidget();
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
