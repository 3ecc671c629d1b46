#pragma once
// AlignableSlot: the slot of children that a container places inside a cell
// by horizontal and vertical alignment (the LayoutHorizontalAlign and
// LayoutVerticalAlign values) with padding. It is the base of the button,
// overlay, grid and layout slots.

#include <cmath>
#include <cstdint>

#include "widgets/layout/layout_rect.h"
#include "widgets/layout/widget_slot.h"

namespace tsr {

class AlignableSlot : public WidgetSlot {
  TSR_TYPED_ITEM(AlignableSlot, WidgetSlot);

 public:
  AlignableSlot() = default;

  // Reads "HorizontalAlign", "VerticalAlign" (their low 8 bits) and "Padding"
  // from a container of an AlignableSlotClass.
  void LoadFromSource(const BaseContainer* source) override;
  bool IsSizeToContent() const override { return true; }

  uint8_t GetHorizontalAlign() const { return horizontal_align_; }
  uint8_t GetVerticalAlign() const { return vertical_align_; }
  // Keep the low 8 bits; the containers that read them report values they
  // do not know.
  void SetHorizontalAlign(int32_t align) { horizontal_align_ = static_cast<uint8_t>(align); }
  void SetVerticalAlign(int32_t align) { vertical_align_ = static_cast<uint8_t>(align); }

  const WidgetPadding& GetPadding() const { return padding_; }
  // Padding that is not a number is refused: the old padding stays.
  void SetPadding(float left, float top, float right, float bottom) {
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom)) {
      return;
    }
    padding_ = WidgetPadding{left, top, right, bottom};
  }

 private:
  WidgetPadding padding_;
  uint8_t horizontal_align_ = 1;
  uint8_t vertical_align_ = 1;
};

}  // namespace tsr
