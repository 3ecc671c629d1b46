#pragma once
// FontPropertiesClass: the class "FontProperties" of the containers that give a widget's text
// its style (font, colours, outline, shadow, sharpness, italic and bold), and the routine that
// fills a widget's FontProperties record from such a container.

#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "reflection/classes/base_class.h"
#include "system/math/math_types.h"
#include "widgets/draw/font_properties.h"

namespace tsr {

class WidgetManager;

class FontPropertiesClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(FontPropertiesClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t font_index = 0;
  inline static uint32_t force_font_index = 0;
  inline static uint32_t color_index = 0;
  inline static uint32_t italic_index = 0;
  inline static uint32_t bold_index = 0;
  inline static uint32_t disabled_color_index = 0;
  inline static uint32_t outline_size_index = 0;
  inline static uint32_t outline_color_index = 0;
  inline static uint32_t shadow_size_index = 0;
  inline static uint32_t shadow_color_index = 0;
  inline static uint32_t shadow_offset_index = 0;
  inline static uint32_t shadow_opacity_index = 0;
  inline static uint32_t sharpness_index = 0;
};

// 0xAARRGGBB with each channel rounded from channel * 255 (channels are expected in 0 to 1).
uint32_t PackTextColor(const Vector4& color);

// The record's font becomes the manager's font for the record's font name (size 0, the
// record's force-font flag), or the manager's default font when it has none of that name; none
// without a manager.
void ResolveFont(FontProperties& record, WidgetManager* manager);
// `font`, or the manager's default font when it is null.
WidgetFont* FontOrDefault(WidgetFont* font, WidgetManager* manager);

// Fills the record from a FontProperties container (own values, else inherited, else the
// class defaults). Without a container the record is reset and takes `default_font_name`. A
// container without a "Font" takes `default_font_name` when that is set, else keeps its name.
void ApplyFontProperties(FontProperties& record, const BaseContainer* container,
                         WidgetManager* manager, const ResourceName& default_font_name);
// A widget's "FontProperties" value from its layout: a FontProperties container fills the
// record (which keeps its font name when the container names none); anything else, or nothing,
// leaves the record as it is.
void ApplyLayoutFontProperties(FontProperties& record, const BaseContainer* container,
                               WidgetManager* manager);

}  // namespace tsr
