#pragma once
// ScaleWidget: holds one child and sizes it by a scale mode: fit inside at the child's natural
// aspect (SCALE_TO_FIT), cover the whole rectangle at that aspect (SCALE_TO_FILL, which may
// overhang), or the child's desired size times a factor (USER_DEFINED).

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/script/widget_library_enums.h"
#include "widgets/slots/alignable_slot.h"

namespace tsr {

class ScaleWidget : public Widget {
  TSR_TYPED_ITEM(ScaleWidget, Widget);

 public:
  void LoadFromSource(BaseContainer* source) override;
  int32_t GetChildCapacity() const override { return GetFirstChild() == nullptr ? 1 : 0; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new AlignableSlot()); }
  uint32_t GetChildSlotTypeId() const override { return AlignableSlot::kClassHash; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;

  int32_t GetScaleMode() const { return mode_; }
  float GetScale() const { return scale_; }
  // Each invalidates the layout only when the value changes.
  void SetScaleMode(int32_t mode);
  void SetScale(float scale);

 private:
  int32_t mode_ = static_cast<int32_t>(EScaleWidgetMode::SCALE_TO_FIT);
  float scale_ = 1.0f;
};

class ScaleWidgetClass : public WidgetClassOf<ScaleWidget> {
  TSR_TYPED_ITEM(ScaleWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // The common properties, then "Scale Mode" and "Scale" (category "Behavior").
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return AlignableSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return 1; }

  inline static uint32_t mode_index = BaseClass::kNotFound;
  inline static uint32_t scale_index = BaseClass::kNotFound;
};

// The slot of a single-child holder's child; a default one for a child without it.
const AlignableSlot& SingleChildSlotOf(const Widget* child);

}  // namespace tsr
