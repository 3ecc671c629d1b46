#pragma once
// BlurWidget: blurs what has been drawn under its rectangle, tinted by the draw colour
// (multiplied, or added), faded in over soft borders and optionally masked by a texture. It
// only keeps the settings and hands them to the renderer's effect once per frame; it never asks
// for space in a layout.
//
//   blur->SetIntensity(0.5f);
//   blur->SetSmoothBorder(8, 8, 8, 8);

#include <cstdint>

#include "system/core/ref_count.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/imageset/texture_resource.h"

namespace tsr {

class ResourceName;

class BlurWidget : public Widget {
  TSR_TYPED_ITEM(BlurWidget, Widget);

 public:
  // "Intensity" 0.2, multiplied tint, no border, no mask.
  void LoadFromSource(BaseContainer* source) override;
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override { return {0.0f, 0.0f}; }
  void Draw(WidgetDrawContext* context) override;

  float GetIntensity() const { return intensity_; }
  // Clamped to [0, 1]; NaN gives 1.
  void SetIntensity(float intensity);
  bool IsTintBlendModeAdd() const { return tint_add_; }
  void SetTintBlendModeAdd(bool add) { tint_add_ = add; }
  // A name loads that texture as the mask (none when it does not load); an empty one drops it.
  void SetMask(const ResourceName& name);
  const TextureResource* GetMask() const { return mask_.Get(); }
  void SetSmoothBorder(float x, float y, float z, float w);
  const float* GetSmoothBorder() const { return border_; }

 private:
  RefPtr<TextureResource> mask_;
  float intensity_ = 0.0f;
  // Kept for the renderer's effect, which receives their addresses.
  float effect_values_[2] = {0.0f, 0.0f};
  float border_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  bool tint_add_ = false;
};

class BlurWidgetClass : public WidgetClassOf<BlurWidget> {
  TSR_TYPED_ITEM(BlurWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Special"; }

  inline static uint32_t intensity_index = BaseClass::kNotFound;
  inline static uint32_t tint_blend_mode_index = BaseClass::kNotFound;
  inline static uint32_t smooth_border_index = BaseClass::kNotFound;
  inline static uint32_t mask_index = BaseClass::kNotFound;
};

}  // namespace tsr
