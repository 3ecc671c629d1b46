#pragma once
// UniformGridLayoutWidget: divides its rectangle into equal cells, as many columns and rows as
// the largest column and row index its visible children use plus one, with one padding for all
// cells. Children keep their own cell: two in one cell overlap.

#include <cstdint>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/library/layout/layout_slots.h"

namespace tsr {

class UniformGridLayoutWidget : public Widget {
  TSR_TYPED_ITEM(UniformGridLayoutWidget, Widget);

 public:
  void LoadFromSource(BaseContainer* source) override;
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new UniformGridWidgetSlot()); }
  uint32_t GetChildSlotTypeId() const override { return UniformGridWidgetSlot::kClassHash; }
  // The largest child's padded size times the cell count; available size and flags unused.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;

  const WidgetPadding& GetCellPadding() const { return cell_padding_; }
  void SetCellPadding(const WidgetPadding& padding) { cell_padding_ = padding; }

 private:
  WidgetPadding cell_padding_;
};

class UniformGridLayoutWidgetClass : public WidgetClassOf<UniformGridLayoutWidget> {
  TSR_TYPED_ITEM(UniformGridLayoutWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // The common properties, then "Cell Padding" (category "Appearance").
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return UniformGridWidgetSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }

  inline static uint32_t cell_padding_index = BaseClass::kNotFound;
};

}  // namespace tsr
