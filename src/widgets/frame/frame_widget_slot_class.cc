/*
 * Declares the variables of a frame slot's container as one table and hands it to the shared
 * registration helper. Each row carries the address of a static index, through which the slot
 * later reads its values and the frame class writes a position. Registration therefore has to come
 * before either of them uses a container.
 */
#include "widgets/frame/frame_widget_slot_class.h"

#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"

namespace tsr {

namespace {

constexpr ConfigVariable FloatRow(const char* name, const char* default_text, uint32_t* index) {
  return ConfigVariable{.type = VariableType::kScalar,
                        .name = name,
                        .default_text = default_text,
                        .editor_kind = "editbox",
                        .index = index};
}

}  // namespace

void FrameWidgetSlotClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The defaults describe a 100 x 30 box at the top left: OffsetRight is -(0 + 100) and
  // OffsetBottom is -(0 + 30). They equal the initial values of the fields in FrameWidgetSlot, so
  // change both together.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector4,
       .name = "Anchor",
       .default_text = "0 0 0 0",
       .editor_kind = "widgetAnchor",
       .index = &anchor_index},
      FloatRow("PositionX", "0", &position_x_index),
      FloatRow("OffsetLeft", "0", &offset_left_index),
      FloatRow("PositionY", "0", &position_y_index),
      FloatRow("OffsetTop", "0", &offset_top_index),
      FloatRow("SizeX", "100", &size_x_index),
      FloatRow("OffsetRight", "-100", &offset_right_index),
      FloatRow("SizeY", "30", &size_y_index),
      FloatRow("OffsetBottom", "-30", &offset_bottom_index),
      {.type = VariableType::kVector2,
       .name = "Alignment",
       .default_text = "0 0",
       .editor_kind = "editbox",
       .index = &alignment_index},
      {.type = VariableType::kBoolean,
       .name = "SizeToContent",
       .default_text = "0",
       .editor_kind = "checkbox",
       .index = &size_to_content_index},
  };
  // Without a parent the root slot class only closes the current category,
  // which the declaration below does as well.
  RegisterConfigVariables<WidgetSlotClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
