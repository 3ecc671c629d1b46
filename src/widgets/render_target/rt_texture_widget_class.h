#pragma once
// RTTextureWidgetClass: the widget class of render-target widgets. Beside the common widget
// properties it declares the render-target ones: "render always", "noclear", "format",
// "allowAlpha" and "useDepth". Children carry frame slots.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/render_target/rt_texture_widget.h"

namespace tsr {

class RTTextureWidgetClass : public WidgetClassOf<RTTextureWidget> {
  TSR_TYPED_ITEM(RTTextureWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Special"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override;
  int32_t GetMaxChildren() const override { return 2147483647; }

  inline static uint32_t render_always_index = BaseClass::kNotFound;
  inline static uint32_t no_clear_index = BaseClass::kNotFound;
  inline static uint32_t format_index = BaseClass::kNotFound;
  inline static uint32_t allow_alpha_index = BaseClass::kNotFound;
  inline static uint32_t use_depth_index = BaseClass::kNotFound;
};

}  // namespace tsr
