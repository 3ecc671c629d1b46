/*
 * Lays out box children one after another along a single axis, for both the horizontal and the
 * vertical layout. Measuring and arranging each start with SumChildSizes, which measures Auto
 * children through the virtual MeasureChild and totals sizes, paddings and Fill weights; what then
 * remains of the length is split among the Fill children by weight. LayoutAxis maps along and
 * across to x or y, so the rules are written once. Nothing is kept between the two passes:
 * ArrangeAlong measures again from the final rectangle. Invisible children take no room in either.
 */
#include "widgets/library/layout/layout_widget_base.h"

#include <algorithm>

#include "widgets/library/layout/layout_axis.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/slots/slot_source.h"

namespace tsr {
namespace {

// A fill_origin that is neither of these two packs the children from the start of the axis.
constexpr int32_t kOriginCenter = 1;
constexpr int32_t kOriginFar = 2;

// The result is not clamped: 10 available with 8 of padding on both sides gives -6.
Vector2 LessPadding(Vector2 available, const WidgetPadding& padding) {
  return {available.x - (padding.left + padding.right),
          available.y - (padding.top + padding.bottom)};
}

}  // namespace

// The child must not be null. The reference leads either into the child's own slot or to one
// shared default that lives until exit, so it may be held only as long as the child keeps its
// slot.
const LayoutSlot& LayoutSlotOf(const Widget* child) {
  static const LayoutSlot kDefault;
  const LayoutSlot* slot = ItemCast<LayoutSlot>(child->GetSlot());
  return slot != nullptr ? *slot : kDefault;
}

// The base leaves content and cell untouched, so a derived layout has to override this for Auto
// children to count in the sums.
Vector2 LayoutWidgetBase::MeasureChild(Vector2 available, uint32_t constraint_flags, Widget* child,
                                       const LayoutSlot& slot, Vector2& content, Vector2& cell) {
  return {0.0f, 0.0f};
}

LayoutSums LayoutWidgetBase::SumChildSizes(Vector2 available, uint32_t constraint_flags,
                                           bool measure_fill, BoxChildSizes* sizes) {
  LayoutSums sums;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const LayoutSlot& slot = LayoutSlotOf(child);
    const Vector2 child_available = LessPadding(available, slot.GetPadding());
    Vector2 measured{0.0f, 0.0f};
    // The weight counts even when the Fill child is not measured, because the callers divide the
    // leftover length by this sum.
    if (slot.IsFill()) {
      sums.has_fill = true;
      sums.fill_weight_sum += slot.GetFillWeight();
    }
    if (!slot.IsFill() || measure_fill) {
      measured =
          MeasureChild(child_available, constraint_flags, child, slot, sums.content, sums.cell);
    }
    // An unmeasured Fill child still pushes its zero size. That keeps the array in step with the
    // visible children, which ArrangeAlong relies on when it indexes it.
    if (sizes != nullptr) sizes->Push(measured);
    ++sums.count;
    // Fill children's padding is included, so the leftover computed from these sums is free of all
    // padding and can be shared out as pure child length.
    sums.axis_padding += GetAxisPadding(slot);
  }
  // Keeps the later division defined: when every Fill weight is 0, each share becomes 0 * left / 1
  // = 0 instead of NaN.
  if (sums.fill_weight_sum == 0.0f) sums.fill_weight_sum = 1.0f;
  return sums;
}

Vector2 LayoutWidgetBase::MeasureAlong(bool horizontal, Vector2 available,
                                       uint32_t constraint_flags) {
  const LayoutAxis axis{horizontal};
  if ((constraint_flags & axis.LimitBit()) == 0) {
    // Not limited along the axis: Fill children ask their desired size like Auto ones.
    Vector2 result{0.0f, 0.0f};
    for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      if (!child->IsVisible()) continue;
      const WidgetPadding& padding = LayoutSlotOf(child).GetPadding();
      const Vector2 measured = child->Measure(available, constraint_flags);
      axis.Along(result) += axis.Before(padding) + axis.Along(measured) + axis.After(padding);
      axis.Across(result) =
          std::max(axis.Across(result),
                   axis.CrossBefore(padding) + axis.Across(measured) + axis.CrossAfter(padding));
    }
    return result;
  }
  // Fill children are left out of this pass because their share is known only once the Auto
  // lengths are summed. The loop below measures them.
  const LayoutSums sums = SumChildSizes(available, constraint_flags, false, nullptr);
  Vector2 result = sums.cell;
  if (!sums.has_fill) return result;
  const float limit = axis.Along(available);
  const float left = limit - axis.Along(sums.content) - sums.axis_padding;
  // Auto children that overflow already leave the Fill ones nothing to measure for.
  if (left < 0.0f) return result;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const LayoutSlot& slot = LayoutSlotOf(child);
    if (!slot.IsFill()) continue;
    const WidgetPadding& padding = slot.GetPadding();
    // With a limit of 450, an Auto child of 50 and Fill weights 1 and 3, all without padding, left
    // is 400 and the shares are 100 and 300.
    const Vector2 share =
        axis.Make(slot.GetFillWeight() * left / sums.fill_weight_sum, axis.Across(available));
    const Vector2 measured = child->Measure(share, constraint_flags);
    axis.Along(result) += axis.Before(padding) + axis.Along(measured) + axis.After(padding);
    // A Fill child may report more than its share. Capping after each one keeps the total within
    // the limit.
    axis.Along(result) = std::min(axis.Along(result), limit);
    axis.Across(result) =
        std::max(axis.Across(result),
                 axis.CrossBefore(padding) + axis.Across(measured) + axis.CrossAfter(padding));
  }
  return result;
}

void LayoutWidgetBase::ArrangeAlong(bool horizontal, int32_t fill_origin) {
  if (GetFirstChild() == nullptr) return;
  const LayoutAxis axis{horizontal};
  const WidgetRect bounds = GetScreenRect();
  BoxChildSizes sizes;
  // Only the cross axis is limited, so Auto children report the length they want along the axis
  // rather than one squeezed into the bounds.
  const LayoutSums sums = SumChildSizes(GetScreenSize(), axis.CrossLimitBit(), false, &sizes);
  // When Auto children and padding already exceed the bounds, Fill children get length 0 and the
  // Auto ones keep their size and run past the edge.
  const float left =
      std::max(0.0f, axis.Length(bounds) - axis.Along(sums.content) - sums.axis_padding);

  float position = axis.Start(bounds);
  float placed = 0.0f;
  uint32_t index = 0;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const LayoutSlot& slot = LayoutSlotOf(child);
    const WidgetPadding& padding = slot.GetPadding();
    // Stays null for a Fill child, whose length comes from its share and which was not measured in
    // this pass.
    const Vector2* measured = nullptr;
    float inner = 0.0f;
    if (slot.IsFill()) {
      inner = slot.GetFillWeight() * left / sums.fill_weight_sum;
    } else if (index < sizes.Count()) {
      measured = &sizes[index];
      inner = axis.Along(*measured);
    }
    const float cell_length = axis.Before(padding) + inner + axis.After(padding);
    WidgetRect cell = bounds;
    axis.Start(cell) = position;
    axis.Length(cell) = cell_length;
    // The first child goes to the far end and later ones stack back towards the start: in bounds
    // from 0 to 300, children of 100 and 50 start at 200 and 150.
    if (fill_origin == kOriginFar) {
      axis.Start(cell) = axis.Start(bounds) + axis.Length(bounds) - placed - cell_length;
    }
    child->SetScreenRect(AlignChildRect(cell, padding, slot.GetHorizontalAlign(),
                                        slot.GetVerticalAlign(), child, measured, nullptr));
    position += cell_length;
    placed += cell_length;
    // Counts visible children only, matching the order in which SumChildSizes pushed the sizes.
    ++index;
  }
  if (fill_origin != kOriginCenter) return;
  // The group is centred by the children's actual lengths, so narrower children close up.
  float start = axis.Length(bounds) * 0.5f + axis.Start(bounds) - placed * 0.5f;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const WidgetPadding& padding = LayoutSlotOf(child).GetPadding();
    // Starts from the rectangle the first loop set, so the cross position and both lengths are
    // kept and only the start along the axis moves.
    WidgetRect rect = child->GetScreenRect();
    axis.Start(rect) = start + axis.Before(padding);
    child->SetScreenRect(rect);
    start += axis.Length(rect) + axis.Before(padding) + axis.After(padding);
  }
}

void LayoutWidgetBaseClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<LayoutSlotClass>(out);
}

}  // namespace tsr
