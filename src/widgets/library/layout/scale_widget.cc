/*
 * Sizes a single child by fitting it, covering the bounds with it, or multiplying its desired
 * size. RegisterVariables ties the two properties to the static indices through which
 * LoadFromSource reads them, so the class must be registered before a widget loads. Measure only
 * reports a size to the parent; ArrangeChildren works the size out again from the final rectangle.
 * The setters change the same two fields and ask for a new layout.
 */
#include "widgets/library/layout/scale_widget.h"

#include <algorithm>
#include <cmath>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/slots/slot_source.h"
#include "widgets/slots/widget_slot_class.h"

namespace tsr {
namespace {

// The chosen number ends up in mode_, so each must agree with the enum value of the same meaning.
// The empty entry ends the list.
const ParmEnumInteger kModeOptions[] = {
    {"Scale to fit", 0}, {"Scale to fill", 1}, {"User defined", 2}, {}};

constexpr int32_t kFit = static_cast<int32_t>(EScaleWidgetMode::SCALE_TO_FIT);
constexpr int32_t kFill = static_cast<int32_t>(EScaleWidgetMode::SCALE_TO_FILL);
constexpr int32_t kUser = static_cast<int32_t>(EScaleWidgetMode::USER_DEFINED);
// Sides of exactly 0 stand in as this, so that a ratio always exists.
constexpr float kTinySide = 0.0001f;

float NaturalRatio(Widget* child) {
  Vector2 natural = child->Measure({0.0f, 0.0f}, 0);
  if (natural.x == 0.0f) natural.x = kTinySide;
  if (natural.y == 0.0f) natural.y = kTinySide;
  return natural.x / natural.y;
}

// Where a box of `length` starts in a cell at `start` of `cell` by the alignment; false for an
// alignment no rule knows.
bool AlignedStart(int32_t align, float start, float cell, float length, float& out) {
  switch (align) {
    case 0:
    case 3:
      out = start;
      return true;
    case 1:
      // A box longer than its cell gets a start before the cell, which spreads the overhang
      // evenly: length 160 in a cell of 100 at 0 starts at -30.
      out = start + (cell - length) * 0.5f;
      return true;
    case 2:
      out = start + cell - length;
      return true;
    default:
      out = start;
      return false;
  }
}

}  // namespace

const AlignableSlot& SingleChildSlotOf(const Widget* child) {
  static const AlignableSlot kDefault;
  const AlignableSlot* slot = ItemCast<AlignableSlot>(child->GetSlot());
  return slot != nullptr ? *slot : kDefault;
}

void ScaleWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The indices are meaningful only for a ScaleWidgetClass source; with any other source both
  // fields keep their values.
  if (source_class == nullptr || !source_class->IsA(ScaleWidgetClass::kClassHash)) return;
  // The mode is not range-checked here. For an unknown one Measure warns and returns a zero size,
  // and ArrangeChildren leaves the child's rectangle alone.
  mode_ = source->GetInt(ScaleWidgetClass::mode_index);
  scale_ = source->GetFloat(ScaleWidgetClass::scale_index);
}

void ScaleWidget::SetScaleMode(int32_t mode) {
  if (mode == mode_) return;
  mode_ = mode;
  InvalidateLayout();
}

void ScaleWidget::SetScale(float scale) {
  // NaN has to be refused explicitly: it compares unequal even to itself, so it would pass the
  // equality test on every call and spread into the child's size.
  if (!std::isfinite(scale) || scale == scale_) return;
  scale_ = scale;
  InvalidateLayout();
}

Vector2 ScaleWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Widget* child = GetFirstChild();
  if (child == nullptr) return {0.0f, 0.0f};
  switch (mode_) {
    case kFit: {
      Vector2 measured = child->Measure(available, constraint_flags);
      if ((constraint_flags & 1u) != 0) {
        measured.x = std::min(measured.x, available.x);
      } else if ((constraint_flags & 2u) != 0) {
        measured.y = std::min(measured.y, available.y);
      }
      return FitAspectRatio(measured, NaturalRatio(child));
    }
    // How far the child must grow to cover the bounds is known only at arranging, so its plain
    // desired size is reported here.
    case kFill:
      return child->Measure(available, constraint_flags);
    case kUser: {
      const Vector2 measured = child->Measure(available, constraint_flags);
      return {measured.x * scale_, measured.y * scale_};
    }
    default:
      LogPrintf(WARNING, GUI, "ScaleWidget %s: Unknown scale mode", GetName());
      return {0.0f, 0.0f};
  }
}

void ScaleWidget::ArrangeChildren() {
  Widget* child = GetFirstChild();
  if (child == nullptr || !child->IsVisible()) return;
  // Extra children are only reported; the first is still placed and the others get no rectangle
  // from this widget.
  if (child->GetNextSibling() != nullptr) {
    LogPrintf(ERROR, GUI, "ScaleWidget layout must have only one child");
  }
  if (mode_ < kFit || mode_ > kUser) return;
  const WidgetRect bounds = GetScreenRect();
  const AlignableSlot& slot = SingleChildSlotOf(child);
  const int32_t h_align = slot.GetHorizontalAlign();
  const int32_t v_align = slot.GetVerticalAlign();
  if (mode_ == kUser) {
    // 3 sets both bits that Measure tests, limiting the width and the height to the bounds. A
    // desired 40 by 20 at scale 1.5 is then placed as 60 by 30.
    const Vector2 measured = child->Measure({bounds.width, bounds.height}, 3);
    const Vector2 wanted{measured.x * scale_, measured.y * scale_};
    child->SetScreenRect(
        AlignChildRect(bounds, slot.GetPadding(), h_align, v_align, child, &wanted, nullptr));
    return;
  }
  const Vector2 fitted = FitAspectRatio({bounds.width, bounds.height}, NaturalRatio(child));
  WidgetRect rect =
      AlignChildRect(bounds, slot.GetPadding(), h_align, v_align, child, &fitted, nullptr);
  if (mode_ == kFill) {
    // The larger of the two ratios is what covers both sides. For a square child in 200 by 100
    // bounds without padding, fitted is 100 by 100 and k is max(2, 1) = 2, giving 200 by 200.
    // Centred, it runs from -50 to 150 vertically.
    const float k = std::max(bounds.width / fitted.x, bounds.height / fitted.y);
    const float width = rect.width * k;
    const float height = rect.height * k;
    // The fitted rectangle serves as the cell for the enlarged one, so growth goes outward from
    // the aligned edge or centre. An unknown alignment is logged and keeps the fitted start.
    if (!AlignedStart(h_align, rect.x, rect.width, width, rect.x)) {
      LogPrintf(ERROR, GUI, "ScaleWidget - Unknown LayoutHorizontalAlign");
    }
    if (!AlignedStart(v_align, rect.y, rect.height, height, rect.y)) {
      LogPrintf(ERROR, GUI, "ScaleWidget - Unknown LayoutVerticalAlign");
    }
    // Written only now because the AlignedStart calls above need the fitted size as their cell.
    rect.width = width;
    rect.height = height;
  }
  child->SetScreenRect(rect);
}

void ScaleWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Scale Mode",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Changes behavior of the widget",
       .options = kModeOptions,
       .category = "Behavior",
       .index = &mode_index},
      {.type = VariableType::kScalar,
       .name = "Scale",
       .default_text = "1",
       .editor_kind = "editbox",
       .category = "Behavior",
       .index = &scale_index},
  };
  // Each row's index pointer links the property to mode_index or scale_index, which hold kNotFound
  // until registration fills them.
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void ScaleWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<AlignableSlotClass>(out);
}

}  // namespace tsr
