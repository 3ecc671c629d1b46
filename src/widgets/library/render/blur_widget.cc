/*
 * Holds the settings of a blur effect and hands them to the draw context, which is asked to draw
 * the effect over the widget's screen rectangle. Values arrive from a layout source through
 * LoadFromSource or from the setters, and both paths share the same intensity clamp and mask
 * loading. The class half registers the variables whose indices LoadFromSource uses to read the
 * source.
 */
#include "widgets/library/render/blur_widget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "system/resources/resource_name.h"
#include "widgets/draw/draw_context.h"

namespace tsr {
namespace {

bool IsEmptyName(const ResourceName& name) {
  return ResourceName::GetPath(name).Length() == 0;
}

float ClampIntensity(float intensity) {
  // NaN is handled first because clamp would pass it through; it becomes full intensity. Other
  // values are limited, so 1.7 gives 1 and -0.5 gives 0.
  return std::isnan(intensity) ? 1.0f : std::clamp(intensity, 0.0f, 1.0f);
}

}  // namespace

void BlurWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The indices below belong to BlurWidgetClass, so a source of another class is not read with
  // them. The base class has loaded its part by then.
  if (source_class == nullptr || !source_class->IsA(BlurWidgetClass::kClassHash)) return;
  using C = BlurWidgetClass;
  intensity_ = ClampIntensity(source->GetFloat(C::intensity_index));
  if (const Vector4* border = source->GetVector4(C::smooth_border_index)) {
    SetSmoothBorder(border->x, border->y, border->z, border->w);
  }
  // Matches the "Add" entry of the registered options; other values mean multiply.
  tint_add_ = source->GetInt(C::tint_blend_mode_index) == 1;
  // An empty mask in a layout keeps the one there is.
  const ResourceName* mask = source->GetResourceName(C::mask_index);
  if (mask != nullptr && !IsEmptyName(*mask)) SetMask(*mask);
}

void BlurWidget::SetIntensity(float intensity) {
  intensity_ = ClampIntensity(intensity);
}

// An empty name removes the mask here, unlike in LoadFromSource, which skips the call for one.
void BlurWidget::SetMask(const ResourceName& name) {
  if (IsEmptyName(name)) {
    mask_.Release();
    return;
  }
  RefPtr<TextureResource> texture;
  // Loads into a local reference, so the old mask stays in place until the load call has returned,
  // and is then replaced by whatever it produced.
  LoadTextureResource(texture, name, kWidgetTextureLoadFlags);
  mask_ = std::move(texture);
}

void BlurWidget::SetSmoothBorder(float x, float y, float z, float w) {
  border_[0] = x;
  border_[1] = y;
  border_[2] = z;
  border_[3] = w;
}

void BlurWidget::Draw(WidgetDrawContext* context) {
  if (context == nullptr || context->renderer == nullptr) return;
  WidgetEffectParameters effect;
  effect.rect = GetScreenRect();
  effect.strength = intensity_;
  // These are pointers to the widget's own members, not copies, so the values behind them last
  // from one draw to the next.
  effect.values[0] = &effect_values_[0];
  effect.values[1] = &effect_values_[1];
  std::copy(std::begin(context->colour), std::end(context->colour), effect.colour);
  effect.tint_add = tint_add_;
  std::copy(std::begin(border_), std::end(border_), effect.border);
  // A null mask texture stands for no mask.
  effect.mask = mask_ != nullptr ? mask_->GetTexture() : nullptr;
  context->DrawEffect(effect);
}

void BlurWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ParmEnumInteger kTintModes[] = {{"Multiply", 0}, {"Add", 1}, {}};
  // The index pointers tie each row to the static index that LoadFromSource reads, so a new
  // variable needs a row here and a read there. The intensity range of 0 to 1 agrees with
  // ClampIntensity.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "Intensity",
       .default_text = "0.2",
       .editor_kind = "editbox",
       .range_text = "0 1 0.001",
       .category = "Appearance",
       .index = &intensity_index},
      {.type = VariableType::kInteger,
       .name = "Tint Blend Mode",
       .default_text = "0",
       .editor_kind = "combobox",
       .options = kTintModes,
       .category = "Appearance",
       .index = &tint_blend_mode_index},
      {.type = VariableType::kVector4,
       .name = "Smooth Border",
       .default_text = "0 0 0 0",
       .editor_kind = "widgetOffset",
       .category = "Appearance",
       .index = &smooth_border_index},
      {.type = VariableType::kResourceName,
       .name = "Mask",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "tdds",
       .category = "Appearance",
       .index = &mask_index},
  };
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
