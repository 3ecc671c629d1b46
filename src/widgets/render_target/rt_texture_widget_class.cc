/*
 * Declares the render-target properties in one static table and hands it to the shared
 * registration template together with the parent class. A row ties a property's name, default text
 * and editor choices to the static index field that belongs to it. The two slot methods both name
 * the frame slot kind and have to be changed together.
 */
#include "widgets/render_target/rt_texture_widget_class.h"

#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/frame/frame_widget_slot_class.h"
#include "widgets/render_target/rt_texture_widget.h"
#include "widgets/slots/slot_source.h"

namespace tsr {

void RTTextureWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // A row is given just the array, with no count beside it, so the empty last entry marks the end
  // of the choices. The tables are static, so the pointers the rows hold to them stay good after
  // this call returns.
  static const ParmEnumInteger kFormats[] = {
      {"Default", 0}, {"Inherit", 1},  {"LDR", 2}, {"LDR_sRGB", 3},
      {"HDR Low", 4}, {"HDR High", 5}, {}};
  // The numbers have to stay equal to RTTextureWidget::DepthMode: "lowQuality" gives 2, which is
  // kDepthLowQuality.
  static const ParmEnumInteger kDepthModes[] = {
      {"none", 0}, {"inherit", 1}, {"lowQuality", 2}, {"normal", 3}, {}};
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "render always",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Force render always",
       .category = "RTTexture",
       .index = &render_always_index},
      {.type = VariableType::kBoolean,
       .name = "noclear",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "No clear old render",
       .category = "RTTexture",
       .index = &no_clear_index},
      {.type = VariableType::kInteger,
       .name = "format",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Format for the rendering",
       .options = kFormats,
       .category = "RTTexture",
       .index = &format_index},
      {.type = VariableType::kBoolean,
       .name = "allowAlpha",
       .default_text = "false",
       .editor_kind = "checkbox",
       .description = "Allow alpha in format, check for HDR low formats which doesn't support it",
       .category = "RTTexture",
       .index = &allow_alpha_index},
      {.type = VariableType::kInteger,
       .name = "useDepth",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Use depth buffer for render target",
       .options = kDepthModes,
       .category = "RTTexture",
       .index = &use_depth_index},
  };
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Has to name the slot kind whose source CreateSlotSource makes.
uint32_t RTTextureWidgetClass::GetSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

void RTTextureWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<FrameWidgetSlotClass>(out);
}

}  // namespace tsr
