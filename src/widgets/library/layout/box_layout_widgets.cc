/*
 * Holds what differs between a row and a column of children, plus the fill origin both carry; the
 * child loop itself is reached through MeasureAlong and ArrangeAlong. Each widget's MeasureChild
 * goes to one shared helper with a LayoutAxis set to its direction, so a change to the measuring
 * rule affects both. The origin arrives through LoadFromSource or SetFillOrigin and is used when
 * the children are arranged. Loading reads by the class's fill_origin_index, whose address
 * RegisterVariables hands over with the declaration, so registration has to come first.
 */
#include "widgets/library/layout/box_layout_widgets.h"

#include <algorithm>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/library/layout/layout_axis.h"

namespace tsr {
namespace {

// The tables are passed on as bare pointers without a count, so the empty last entry has to stay
// as the end mark.
const ParmEnumInteger kHorizontalOrigins[] = {{"Left", 0}, {"Center", 1}, {"Right", 2}, {}};
const ParmEnumInteger kVerticalOrigins[] = {{"Top", 0}, {"Center", 1}, {"Bottom", 2}, {}};

// Adds one child to the caller's running totals: lengths along the axis are summed, lengths across
// it keep the largest. In a row, children of 30x10 and 20x40 with padding 5 on every side bring
// content from zero to 50x40 and cell to 70x50. The returned size is without padding.
Vector2 MeasureChildAlong(const LayoutAxis& axis, Vector2 available, uint32_t constraint_flags,
                          Widget* child, const LayoutSlot& slot, Vector2& content, Vector2& cell) {
  const Vector2 measured = child->Measure(available, constraint_flags);
  const WidgetPadding& padding = slot.GetPadding();
  axis.Along(content) += axis.Along(measured);
  axis.Across(content) = std::max(axis.Across(content), axis.Across(measured));
  axis.Along(cell) += axis.Before(padding) + axis.Along(measured) + axis.After(padding);
  axis.Across(cell) =
      std::max(axis.Across(cell),
               axis.CrossBefore(padding) + axis.Across(measured) + axis.CrossAfter(padding));
  return measured;
}

// Keeps the current value unless the source's class is, or derives from, the given one. The index
// only has meaning among that class's variables, so the class test must come before the read.
int32_t LoadFillOrigin(BaseContainer* source, uint32_t descriptor_hash, uint32_t index,
                       int32_t current) {
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(descriptor_hash)) return current;
  return source->GetInt(index);
}

// The index pointer ends up in a static table, so it must point at storage that lives as long,
// such as a class static.
ConfigVariable FillOriginRow(const ParmEnumInteger* options, const char* default_text,
                             uint32_t* index) {
  return {.type = VariableType::kInteger,
          .name = "Fill Origin",
          .default_text = default_text,
          .editor_kind = "combobox",
          .description = "Where should the fill start from",
          .options = options,
          .category = "Behavior",
          .index = index};
}

}  // namespace

void HorizontalLayoutWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  fill_origin_ = LoadFillOrigin(source, HorizontalLayoutWidgetClass::kClassHash,
                                HorizontalLayoutWidgetClass::fill_origin_index, fill_origin_);
}

Vector2 HorizontalLayoutWidget::MeasureChild(Vector2 available, uint32_t constraint_flags,
                                             Widget* child, const LayoutSlot& slot,
                                             Vector2& content, Vector2& cell) {
  return MeasureChildAlong(LayoutAxis{true}, available, constraint_flags, child, slot, content,
                           cell);
}

float HorizontalLayoutWidget::GetAxisPadding(const LayoutSlot& slot) const {
  return slot.GetPadding().left + slot.GetPadding().right;
}

// Invalidates even when the origin is unchanged.
void HorizontalLayoutWidget::SetFillOrigin(int32_t origin) {
  fill_origin_ = origin;
  InvalidateLayout();
}

void VerticalLayoutWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  fill_origin_ = LoadFillOrigin(source, VerticalLayoutWidgetClass::kClassHash,
                                VerticalLayoutWidgetClass::fill_origin_index, fill_origin_);
}

Vector2 VerticalLayoutWidget::MeasureChild(Vector2 available, uint32_t constraint_flags,
                                           Widget* child, const LayoutSlot& slot, Vector2& content,
                                           Vector2& cell) {
  return MeasureChildAlong(LayoutAxis{false}, available, constraint_flags, child, slot, content,
                           cell);
}

float VerticalLayoutWidget::GetAxisPadding(const LayoutSlot& slot) const {
  return slot.GetPadding().top + slot.GetPadding().bottom;
}

void VerticalLayoutWidget::SetFillOrigin(int32_t origin) {
  fill_origin_ = origin;
  InvalidateLayout();
}

void HorizontalLayoutWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      FillOriginRow(kHorizontalOrigins, "Left", &fill_origin_index)};
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void VerticalLayoutWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      FillOriginRow(kVerticalOrigins, "Top", &fill_origin_index)};
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
