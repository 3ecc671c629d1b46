#pragma once
// SizeLayoutWidget: holds one child and overrides or clamps the size its parent sees: a fixed
// width and/or height, minimum and maximum desired sizes and a forced aspect ratio, each with
// its own enable flag. Arranging records whether the child got less than it asked for.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/slots/alignable_slot.h"

namespace tsr {

class SizeLayoutWidget : public Widget {
  TSR_TYPED_ITEM(SizeLayoutWidget, Widget);

 public:
  // The seven limits, in the order of their flag bits (0 to 6).
  enum Limit : int32_t {
    kWidthOverride = 0,
    kHeightOverride = 1,
    kMinWidth = 2,
    kMinHeight = 3,
    kMaxWidth = 4,
    kMaxHeight = 5,
    kAspectRatio = 6,
    kLimitCount = 7,
  };

  void LoadFromSource(BaseContainer* source) override;
  // False only when both overrides are on: then the child does not change the size.
  bool SizeDependsOnChildren() const override;
  int32_t GetChildCapacity() const override { return GetFirstChild() == nullptr ? 1 : 0; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new AlignableSlot()); }
  uint32_t GetChildSlotTypeId() const override { return AlignableSlot::kClassHash; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;

  bool IsLimitEnabled(Limit limit) const { return (flags_ & (1u << limit)) != 0; }
  float GetLimitValue(Limit limit) const { return values_[limit]; }
  // Each invalidates the layout only when something changes.
  void EnableLimit(Limit limit, bool enable);
  void SetLimitValue(Limit limit, float value);
  bool IsChildWidthClamped() const { return width_clamped_; }
  bool IsChildHeightClamped() const { return height_clamped_; }

 private:
  float values_[kLimitCount] = {};
  uint8_t flags_ = 0;
  bool width_clamped_ = false;
  bool height_clamped_ = false;
};

class SizeLayoutWidgetClass : public WidgetClassOf<SizeLayoutWidget> {
  TSR_TYPED_ITEM(SizeLayoutWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // The common properties, then an Allow flag and a value per limit (category "Size limits").
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return AlignableSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return 1; }

  inline static uint32_t allow_indices[SizeLayoutWidget::kLimitCount] = {};
  inline static uint32_t value_indices[SizeLayoutWidget::kLimitCount] = {};
};

}  // namespace tsr
