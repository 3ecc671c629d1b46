#pragma once
// The horizontal and vertical box layouts: LayoutWidgetBase along x or along y, each with a
// fill origin that says where the row (column) starts: Left/Top 0, Center 1, Right/Bottom 2
// (any other value acts as 0). With Right (Bottom) the first child sits at the far edge.

#include <cstdint>

#include "widgets/library/layout/layout_widget_base.h"

namespace tsr {

class HorizontalLayoutWidget : public LayoutWidgetBase {
  TSR_TYPED_ITEM(HorizontalLayoutWidget, LayoutWidgetBase);

 public:
  void LoadFromSource(BaseContainer* source) override;
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override {
    return MeasureAlong(true, available, constraint_flags);
  }
  void ArrangeChildren() override { ArrangeAlong(true, fill_origin_); }
  Vector2 MeasureChild(Vector2 available, uint32_t constraint_flags, Widget* child,
                       const LayoutSlot& slot, Vector2& content, Vector2& cell) override;
  float GetAxisPadding(const LayoutSlot& slot) const override;

  int32_t GetFillOrigin() const { return fill_origin_; }
  // Stores the origin and invalidates the layout.
  void SetFillOrigin(int32_t origin);

 private:
  int32_t fill_origin_ = 0;
};

class VerticalLayoutWidget : public LayoutWidgetBase {
  TSR_TYPED_ITEM(VerticalLayoutWidget, LayoutWidgetBase);

 public:
  void LoadFromSource(BaseContainer* source) override;
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override {
    return MeasureAlong(false, available, constraint_flags);
  }
  void ArrangeChildren() override { ArrangeAlong(false, fill_origin_); }
  Vector2 MeasureChild(Vector2 available, uint32_t constraint_flags, Widget* child,
                       const LayoutSlot& slot, Vector2& content, Vector2& cell) override;
  float GetAxisPadding(const LayoutSlot& slot) const override;

  int32_t GetFillOrigin() const { return fill_origin_; }
  void SetFillOrigin(int32_t origin);

 private:
  int32_t fill_origin_ = 0;
};

class HorizontalLayoutWidgetClass
    : public WidgetClassOf<HorizontalLayoutWidget, LayoutWidgetBaseClass> {
  TSR_TYPED_ITEM(HorizontalLayoutWidgetClass, LayoutWidgetBaseClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // The common properties, then "Fill Origin" (category "Behavior").
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }

  inline static uint32_t fill_origin_index = BaseClass::kNotFound;
};

class VerticalLayoutWidgetClass
    : public WidgetClassOf<VerticalLayoutWidget, LayoutWidgetBaseClass> {
  TSR_TYPED_ITEM(VerticalLayoutWidgetClass, LayoutWidgetBaseClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }

  inline static uint32_t fill_origin_index = BaseClass::kNotFound;
};

}  // namespace tsr
