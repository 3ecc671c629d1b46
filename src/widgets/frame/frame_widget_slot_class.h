#pragma once
// FrameWidgetSlotClass: the reflected class of the anchored slot of frames,
// the workspace and the panel, window and render-target widgets. Its
// containers hold the anchors, offsets, alignment and SizeToContent of one
// child; "PositionX", "PositionY", "SizeX" and "SizeY" are editor helpers that
// the slot does not read.

#include <cstdint>

#include "widgets/slots/widget_slot_class.h"

namespace tsr {

class FrameWidgetSlotClass : public WidgetSlotClass {
  TSR_TYPED_ITEM(FrameWidgetSlotClass, WidgetSlotClass);

 public:
  using WidgetSlotClass::WidgetSlotClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Indices of the variables, set when they are declared.
  inline static uint32_t anchor_index = BaseClass::kNotFound;
  inline static uint32_t position_x_index = BaseClass::kNotFound;
  inline static uint32_t offset_left_index = BaseClass::kNotFound;
  inline static uint32_t position_y_index = BaseClass::kNotFound;
  inline static uint32_t offset_top_index = BaseClass::kNotFound;
  inline static uint32_t size_x_index = BaseClass::kNotFound;
  inline static uint32_t offset_right_index = BaseClass::kNotFound;
  inline static uint32_t size_y_index = BaseClass::kNotFound;
  inline static uint32_t offset_bottom_index = BaseClass::kNotFound;
  inline static uint32_t alignment_index = BaseClass::kNotFound;
  inline static uint32_t size_to_content_index = BaseClass::kNotFound;
};

}  // namespace tsr
