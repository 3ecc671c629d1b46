#pragma once
// The child slots of the library's containers. Box layouts, grids and overlays align a child
// inside its cell (AlignableSlot); uniform grids and wraps keep their own few fields. A
// container makes its kind with the defaults below; a layout file fills it through the kind's
// slot class.

#include <cstdint>

#include "widgets/slots/alignable_slot.h"

namespace tsr {

// LayoutSizeMode: Auto takes the child's desired size along the axis, Fill a weighted share of
// what is left over.
enum class LayoutSizeMode : uint8_t { kAuto = 0, kFill = 1 };

class LayoutSlot : public AlignableSlot {
  TSR_TYPED_ITEM(LayoutSlot, AlignableSlot);

 public:
  // Both alignments Stretch.
  LayoutSlot();

  // The alignable part, then "SizeMode" and "FillWeight" from a LayoutSlotClass container.
  void LoadFromSource(const BaseContainer* source) override;

  float GetFillWeight() const { return fill_weight_; }
  void SetFillWeight(float weight) { fill_weight_ = weight; }
  uint8_t GetSizeMode() const { return size_mode_; }
  void SetSizeMode(int32_t mode) { size_mode_ = static_cast<uint8_t>(mode); }
  bool IsFill() const { return size_mode_ == static_cast<uint8_t>(LayoutSizeMode::kFill); }

 private:
  float fill_weight_ = 1.0f;
  uint8_t size_mode_ = 0;
};

class GridWidgetSlot : public AlignableSlot {
  TSR_TYPED_ITEM(GridWidgetSlot, AlignableSlot);

 public:
  // Both alignments Stretch, cell (0, 0) spanning one row and one column.
  GridWidgetSlot();

  // The alignable part, then row, column and spans (as read) from a GridWidgetSlotClass
  // container.
  void LoadFromSource(const BaseContainer* source) override;
  // A stretched child fills its cell whatever it asks.
  bool IsSizeToContent() const override;

  int32_t GetRow() const { return row_; }
  int32_t GetColumn() const { return column_; }
  int32_t GetRowSpan() const { return row_span_; }
  int32_t GetColumnSpan() const { return column_span_; }
  void SetRow(int32_t row) { row_ = row; }
  void SetColumn(int32_t column) { column_ = column; }
  // A span below 1 is stored as 1, with a WARNING.
  void SetRowSpan(int32_t span);
  void SetColumnSpan(int32_t span);

 private:
  int32_t row_ = 0;
  int32_t column_ = 0;
  int32_t row_span_ = 1;
  int32_t column_span_ = 1;
};

class OverlayWidgetSlot : public AlignableSlot {
  TSR_TYPED_ITEM(OverlayWidgetSlot, AlignableSlot);
};

// Its identity is its own alone: it answers IsA for no slot base (depth 2).
class UniformGridWidgetSlot : public WidgetSlot {
  TSR_TYPED_ITEM(UniformGridWidgetSlot, BaseItem);

 public:
  // Reads the four values from a UniformGridWidgetSlotClass container only.
  void LoadFromSource(const BaseContainer* source) override;
  bool IsSizeToContent() const override { return false; }

  int32_t GetRow() const { return row_; }
  int32_t GetColumn() const { return column_; }
  uint8_t GetHorizontalAlign() const { return horizontal_align_; }
  uint8_t GetVerticalAlign() const { return vertical_align_; }
  void SetRow(int32_t row) { row_ = row; }
  void SetColumn(int32_t column) { column_ = column; }
  void SetHorizontalAlign(int32_t align) { horizontal_align_ = static_cast<uint8_t>(align); }
  void SetVerticalAlign(int32_t align) { vertical_align_ = static_cast<uint8_t>(align); }

 private:
  int32_t row_ = 0;
  int32_t column_ = 0;
  uint8_t horizontal_align_ = 3;
  uint8_t vertical_align_ = 3;
};

class WrapLayoutWidgetSlot : public WidgetSlot {
  TSR_TYPED_ITEM(WrapLayoutWidgetSlot, WidgetSlot);

 public:
  // "Padding" from a WrapLayoutWidgetSlotClass container.
  void LoadFromSource(const BaseContainer* source) override;
  bool IsSizeToContent() const override { return true; }

  const WidgetPadding& GetPadding() const { return padding_; }
  void SetPadding(const WidgetPadding& padding) { padding_ = padding; }

 private:
  WidgetPadding padding_;
};

}  // namespace tsr
