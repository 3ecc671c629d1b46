#pragma once
// GridLayoutWidget: places its visible children in rows and columns named by their
// GridWidgetSlots. A row (column) whose fill weight is above 0 is weighted and shares what the
// auto rows (columns) leave; an auto row takes the largest share any child asks of it; rows that
// no child uses and that have no weight take no space.
//
//   RowFill [0, 2]: row 0 is as high as its tallest child, row 1 takes the rest.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/library/layout/layout_slots.h"

namespace tsr {

// A span above this is taken as this many rows or columns: a span comes from layout files as
// read, and each spanned index is visited.
inline constexpr int32_t kMaxGridSpan = 1000000;

// The rows (or the columns) of one solution.
struct GridAxisSolution {
  HashMap<int32_t, float> sizes;
  HashMap<int32_t, float> starts;
  // The indices that take part, ascending.
  GenericArray<int32_t> order;
  float total = 0.0f;

  // 0 for an index without an entry.
  float SizeOf(int32_t index) const;
  float StartOf(int32_t index) const;
};

struct GridSolution {
  GridAxisSolution columns;
  GridAxisSolution rows;
};

class GridLayoutWidget : public Widget {
  TSR_TYPED_ITEM(GridLayoutWidget, Widget);

 public:
  // The widget's own and its fill lists ("RowFill", "ColumnFill").
  void LoadFromSource(BaseContainer* source) override;
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new GridWidgetSlot()); }
  uint32_t GetChildSlotTypeId() const override { return GridWidgetSlot::kClassHash; }
  // The totals of a solve for the available size; the flags are not used.
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void ArrangeChildren() override;

  GridSolution Solve(float width, float height);

  // 0 for an index outside the list.
  float GetRowFillWeight(int32_t index) const;
  float GetColumnFillWeight(int32_t index) const;
  // A negative index changes nothing; the list grows with 0 entries up to the index. The
  // layout is not invalidated.
  void SetRowFillWeight(int32_t index, float weight);
  void SetColumnFillWeight(int32_t index, float weight);
  const GenericArray<float>& GetRowFill() const { return row_fill_; }
  const GenericArray<float>& GetColumnFill() const { return column_fill_; }

 private:
  GenericArray<float> row_fill_;
  GenericArray<float> column_fill_;
};

class GridLayoutWidgetClass : public WidgetClassOf<GridLayoutWidget> {
  TSR_TYPED_ITEM(GridLayoutWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  // The common properties, then "RowFill" and "ColumnFill" (category "Grid").
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Layout"; }
  void CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) override;
  uint32_t GetSlotTypeId() const override { return GridWidgetSlot::kClassHash; }
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }

  inline static uint32_t row_fill_index = BaseClass::kNotFound;
  inline static uint32_t column_fill_index = BaseClass::kNotFound;
};

}  // namespace tsr
