/*
 * Fills the child slots from property containers and guards their values when set from code. Each
 * load checks the container's class before using that class's indices, so a source of another kind
 * leaves the slot's own fields unchanged. Box and grid slots first pass the source to
 * AlignableSlot, which reads its part before that check.
 */
#include "widgets/library/layout/layout_slots.h"

#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/library/layout/layout_slot_classes.h"

namespace tsr {
namespace {

constexpr uint8_t kStretch = 3;

bool HasClass(const BaseContainer* source, uint32_t class_hash) {
  return source != nullptr && source->GetClass() != nullptr && source->GetClass()->IsA(class_hash);
}

}  // namespace

// Matches the default that LayoutSlotClass declares, so a slot made without a source also
// stretches; keep the two in step.
LayoutSlot::LayoutSlot() {
  SetHorizontalAlign(kStretch);
  SetVerticalAlign(kStretch);
}

void LayoutSlot::LoadFromSource(const BaseContainer* source) {
  AlignableSlot::LoadFromSource(source);
  if (!HasClass(source, LayoutSlotClass::kClassHash)) return;
  SetSizeMode(source->GetInt(LayoutSlotClass::size_mode_index));
  fill_weight_ = source->GetFloat(LayoutSlotClass::fill_weight_index);
}

GridWidgetSlot::GridWidgetSlot() {
  SetHorizontalAlign(kStretch);
  SetVerticalAlign(kStretch);
}

void GridWidgetSlot::LoadFromSource(const BaseContainer* source) {
  AlignableSlot::LoadFromSource(source);
  if (!HasClass(source, GridWidgetSlotClass::kClassHash)) return;
  // Taken as read: the solver treats a span below 1 as covering nothing.
  row_ = source->GetInt(GridWidgetSlotClass::row_index);
  column_ = source->GetInt(GridWidgetSlotClass::column_index);
  row_span_ = source->GetInt(GridWidgetSlotClass::row_span_index);
  column_span_ = source->GetInt(GridWidgetSlotClass::column_span_index);
}

// One direction that is not stretched is enough: Stretch across with Top gives true, and only
// Stretch in both gives false.
bool GridWidgetSlot::IsSizeToContent() const {
  return GetHorizontalAlign() != kStretch || GetVerticalAlign() != kStretch;
}

// The correction applies to this setter alone; loading stores the span unchanged.
void GridWidgetSlot::SetRowSpan(int32_t span) {
  if (span <= 0) {
    LogPrintf(WARNING, GUI,
              "GridWidgetSlot cannot set RowSpan less or equal to 0, setting to 1 instead");
    span = 1;
  }
  row_span_ = span;
}

void GridWidgetSlot::SetColumnSpan(int32_t span) {
  if (span <= 0) {
    LogPrintf(WARNING, GUI,
              "GridWidgetSlot cannot set ColumnSpan less or equal to 0, setting to 1 instead");
    span = 1;
  }
  column_span_ = span;
}

// There is no base call here, so all four values depend on the class test.
void UniformGridWidgetSlot::LoadFromSource(const BaseContainer* source) {
  if (!HasClass(source, UniformGridWidgetSlotClass::kClassHash)) return;
  SetHorizontalAlign(source->GetInt(UniformGridWidgetSlotClass::horizontal_align_index));
  SetVerticalAlign(source->GetInt(UniformGridWidgetSlotClass::vertical_align_index));
  row_ = source->GetInt(UniformGridWidgetSlotClass::row_index);
  column_ = source->GetInt(UniformGridWidgetSlotClass::column_index);
}

void WrapLayoutWidgetSlot::LoadFromSource(const BaseContainer* source) {
  if (!HasClass(source, WrapLayoutWidgetSlotClass::kClassHash)) return;
  // Without a vector the padding keeps its present value.
  if (const Vector4* padding = source->GetVector4(WrapLayoutWidgetSlotClass::padding_index)) {
    padding_ = WidgetPadding{padding->x, padding->y, padding->z, padding->w};
  }
}

}  // namespace tsr
