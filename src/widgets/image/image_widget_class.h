#pragma once
// ImageWidgetClass: the widget class of image widgets. It declares, after the common widget
// properties, what a layout may set on a picture: its rotation and pivot, the texture or image
// set image, size, tiling, blending, flips and filtering, saturation, the alpha mask and the
// drop shadow.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/image/image_widget.h"

namespace tsr {

class ImageWidgetClass : public WidgetClassOf<ImageWidget> {
  TSR_TYPED_ITEM(ImageWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // Without a parent the common properties first, then the image ones; with one, the parent's.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t rotation_index = 0;
  inline static uint32_t pivot_index = 0;
  inline static uint32_t texture_index = 0;
  inline static uint32_t image_index = 0;
  inline static uint32_t size_index = 0;
  inline static uint32_t tiling_index = 0;
  inline static uint32_t blend_mode_index = 0;
  inline static uint32_t flip_horizontally_index = 0;
  inline static uint32_t flip_vertically_index = 0;
  inline static uint32_t filter_index = 0;
  inline static uint32_t saturation_index = 0;
  inline static uint32_t mask_index = 0;
  inline static uint32_t mask_image_index = 0;
  inline static uint32_t transition_width_index = 0;
  inline static uint32_t progress_index = 0;
  inline static uint32_t mask_mode_index = 0;
  inline static uint32_t range_index = 0;
  inline static uint32_t shadow_offset_index = 0;
  inline static uint32_t shadow_size_increase_index = 0;
  inline static uint32_t shadow_color_index = 0;
  inline static uint32_t nocache_index = 0;
};

// The values of "Tiling", "Blend Mode" and "Mask Mode".
enum class ImageTiling : int32_t { kNone = 0, kStretch = 1, kWrap = 2 };
enum class ImageBlendMode : int32_t { kBlend = 0, kOpaque = 1, kAdditive = 2 };
enum class ImageMaskMode : int32_t {
  kIncludeAbove = 0,
  kIncludeBelow = 1,
  kIncludeRange = 2,
  kExcludeRange = 3
};

}  // namespace tsr
