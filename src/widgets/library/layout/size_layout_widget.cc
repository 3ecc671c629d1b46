/*
 * Turns a child's measured size into the size its parent sees, then places the child inside the
 * final rectangle. LoadFromSource reads a flag and a value per limit through the index arrays
 * whose addresses RegisterVariables hands out, so registration has to come before loading. Measure
 * narrows what the child may use, then applies overrides, minimum, maximum and aspect ratio in
 * that order. ArrangeChildren works from the screen rectangle alone: of the limits it applies only
 * the aspect ratio again, and it records whether the child was cut short.
 */
#include "widgets/library/layout/size_layout_widget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/library/layout/scale_widget.h"
#include "widgets/slots/slot_source.h"
#include "widgets/slots/widget_slot_class.h"

namespace tsr {
namespace {

// Takes the place of an unconstrained side in Measure, so that std::min with an enabled limit
// gives that limit.
constexpr float kLargest = std::numeric_limits<float>::max();

ConfigVariable AllowRow(const char* name, uint32_t* index) {
  return {.type = VariableType::kBoolean,
          .name = name,
          .default_text = "0",
          .editor_kind = "checkbox",
          .category = "Size limits",
          .index = index,
          .category_sort_order = -50};
}

ConfigVariable ValueRow(const char* name, const char* default_text, uint32_t* index) {
  return {.type = VariableType::kScalar,
          .name = name,
          .default_text = default_text,
          .editor_kind = "editbox",
          .category = "Size limits",
          .index = index,
          .category_sort_order = -50};
}

}  // namespace

// A null source, or one whose class is not a SizeLayoutWidgetClass, leaves flags and values as
// they were after the base class has loaded.
void SizeLayoutWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(SizeLayoutWidgetClass::kClassHash)) return;
  // Bits 0 to 6 are rebuilt from the source and bit 7 is carried over. With only kMinWidth (2) and
  // kMaxWidth (4) allowed, the low bits become 0x04 | 0x10 = 0x14.
  uint8_t flags = flags_ & 0x80;
  for (int32_t limit = 0; limit < kLimitCount; ++limit) {
    if (source->GetBool(SizeLayoutWidgetClass::allow_indices[limit])) flags |= 1u << limit;
    // The value is read even when its limit is off, so a later EnableLimit works with the loaded
    // number.
    values_[limit] = source->GetFloat(SizeLayoutWidgetClass::value_indices[limit]);
  }
  flags_ = flags;
}

bool SizeLayoutWidget::SizeDependsOnChildren() const {
  return !(IsLimitEnabled(kWidthOverride) && IsLimitEnabled(kHeightOverride));
}

void SizeLayoutWidget::EnableLimit(Limit limit, bool enable) {
  if (IsLimitEnabled(limit) == enable) return;
  // The early return guarantees that the bit differs from the request, so XOR sets or clears it as
  // needed: enabling kMinWidth on 0x01 gives 0x05.
  flags_ ^= static_cast<uint8_t>(1u << limit);
  InvalidateLayout();
}

// NaN and infinities are refused and the old value stays. A value may be set while its limit is
// off; the layout is invalidated in that case too.
void SizeLayoutWidget::SetLimitValue(Limit limit, float value) {
  if (!std::isfinite(value) || values_[limit] == value) return;
  values_[limit] = value;
  InvalidateLayout();
}

Vector2 SizeLayoutWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Widget* child = GetFirstChild();
  const bool takes_part = child != nullptr && child->IsVisible();
  Vector2 measured{0.0f, 0.0f};
  // With both overrides on the child is not measured here; measured stays zero and is not read,
  // since both sides come from the overrides.
  if (takes_part && SizeDependsOnChildren()) {
    // Bit 0 of constraint_flags makes the available width a limit, bit 1 the height. Without its
    // bit a side of available is ignored.
    Vector2 limit{(constraint_flags & 1u) != 0 ? available.x : kLargest,
                  (constraint_flags & 2u) != 0 ? available.y : kLargest};
    uint32_t flags = constraint_flags;
    // An enabled limit also sets the side's bit, so the child respects it even if the parent set
    // no constraint. The smallest bound wins: 500 available, an override of 300 and a maximum of
    // 200 give the child 200.
    const auto narrow = [&](Limit which, float& side, uint32_t bit) {
      if (!IsLimitEnabled(which)) return;
      flags |= bit;
      side = std::min(side, values_[which]);
    };
    narrow(kWidthOverride, limit.x, 1u);
    narrow(kMaxWidth, limit.x, 1u);
    narrow(kHeightOverride, limit.y, 2u);
    narrow(kMaxHeight, limit.y, 2u);
    measured = child->Measure(limit, flags);
  }
  Vector2 result{0.0f, 0.0f};
  // An override replaces the side outright and skips minimum and maximum. Without a visible child
  // a side that has no override stays 0.
  if (IsLimitEnabled(kWidthOverride)) {
    result.x = values_[kWidthOverride];
  } else if (takes_part) {
    result.x = measured.x;
    // The maximum is applied last and wins over a larger minimum: a measured 50 with minimum 100
    // and maximum 80 becomes 100, then 80.
    if (IsLimitEnabled(kMinWidth)) result.x = std::max(values_[kMinWidth], result.x);
    if (IsLimitEnabled(kMaxWidth)) result.x = std::min(values_[kMaxWidth], result.x);
  }
  if (IsLimitEnabled(kHeightOverride)) {
    result.y = values_[kHeightOverride];
  } else if (!takes_part) {
    return result;
  } else {
    result.y = measured.y;
    if (IsLimitEnabled(kMinHeight)) result.y = std::max(values_[kMinHeight], result.y);
    if (IsLimitEnabled(kMaxHeight)) result.y = std::min(values_[kMaxHeight], result.y);
  }
  // The ratio is fitted after the clamps, and its result is not clamped again.
  if (takes_part && IsLimitEnabled(kAspectRatio)) {
    result = FitAspectRatio(result, values_[kAspectRatio]);
  }
  return result;
}

void SizeLayoutWidget::ArrangeChildren() {
  Widget* child = GetFirstChild();
  if (child == nullptr || !child->IsVisible()) return;
  // Extra children are reported but do not stop the layout: the first child is still placed, the
  // others get no rectangle from this method.
  if (child->GetNextSibling() != nullptr) {
    LogPrintf(ERROR, GUI, "Size layout must have only one child");
  }
  const AlignableSlot& slot = SingleChildSlotOf(child);
  const WidgetPadding& padding = slot.GetPadding();
  const WidgetRect& bounds = GetScreenRect();
  // The slot's padding is taken off here, which is why AlignChildRect below gets an empty padding;
  // passing the slot's own would subtract it twice. A width of 100 with 10 on both sides leaves a
  // cell of 80.
  const WidgetRect cell{bounds.x + padding.left, bounds.y + padding.top,
                        bounds.width - padding.left - padding.right,
                        bounds.height - padding.top - padding.bottom};
  Vector2 measured{0.0f, 0.0f};
  WidgetRect rect = AlignChildRect(cell, WidgetPadding{}, slot.GetHorizontalAlign(),
                                   slot.GetVerticalAlign(), child, nullptr, &measured);
  if (IsLimitEnabled(kAspectRatio)) {
    const Vector2 fitted = FitAspectRatio({rect.width, rect.height}, values_[kAspectRatio]);
    // The fitted rectangle is aligned anew within the one it came from. With 50 units to spare,
    // align 1 moves it by 25, align 2 by 50, and other values leave it at the near edge.
    const auto shift = [](int32_t align, float spare) {
      if (align == 1) return spare * 0.5f;
      if (align == 2) return spare;
      return 0.0f;
    };
    rect = {rect.x + shift(slot.GetHorizontalAlign(), rect.width - fitted.x),
            rect.y + shift(slot.GetVerticalAlign(), rect.height - fitted.y), fitted.x, fitted.y};
  }
  // Compared after the aspect fit, so a child that shrank only because of the ratio counts as
  // clamped too.
  width_clamped_ = rect.width < measured.x;
  height_clamped_ = rect.height < measured.y;
  child->SetScreenRect(rect);
}

void SizeLayoutWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  using L = SizeLayoutWidget;
  // Both rows of a limit must use the same Limit constant, because LoadFromSource pairs flag and
  // value by that index. The Allow rows default to "0", so limits are off until switched on; the
  // ratio's value defaults to 1, the others to 0.
  static const ConfigVariable kRows[] = {
      AllowRow("AllowWidthOverride", &allow_indices[L::kWidthOverride]),
      ValueRow("WidthOverride", "0", &value_indices[L::kWidthOverride]),
      AllowRow("AllowHeightOverride", &allow_indices[L::kHeightOverride]),
      ValueRow("HeightOverride", "0", &value_indices[L::kHeightOverride]),
      AllowRow("AllowMinDesiredWidth", &allow_indices[L::kMinWidth]),
      ValueRow("MinDesiredWidth", "0", &value_indices[L::kMinWidth]),
      AllowRow("AllowMinDesiredHeight", &allow_indices[L::kMinHeight]),
      ValueRow("MinDesiredHeight", "0", &value_indices[L::kMinHeight]),
      AllowRow("AllowMaxDesiredWidth", &allow_indices[L::kMaxWidth]),
      ValueRow("MaxDesiredWidth", "0", &value_indices[L::kMaxWidth]),
      AllowRow("AllowMaxDesiredHeight", &allow_indices[L::kMaxHeight]),
      ValueRow("MaxDesiredHeight", "0", &value_indices[L::kMaxHeight]),
      AllowRow("AllowAspectRatioForce", &allow_indices[L::kAspectRatio]),
      ValueRow("AspectRatioForce", "1", &value_indices[L::kAspectRatio]),
  };
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void SizeLayoutWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<AlignableSlotClass>(out);
}

}  // namespace tsr
