/*
 * Solves the rows and columns afresh for each measure and each arrange, then gives every visible
 * child the rectangle of the cells its slot spans. A solve has a fixed order: children ask for
 * space on the auto indices, the weighted indices divide what is left, and only then are the
 * indices sorted and given starts. The widget itself keeps just the two fill lists. Measure solves
 * for the available size and ArrangeChildren for the screen rectangle, so weighted sizes can
 * differ between the two.
 */
#include "widgets/library/layout/grid_layout_widget.h"

#include <algorithm>
#include <cmath>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "system/containers/quick_sort.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/slots/slot_source.h"

namespace tsr {
namespace {

// An index outside the list is auto, and so is one whose weight is 0, negative or NaN. The range
// is tested in 64 bits before the index is narrowed.
bool IsWeighted(const GenericArray<float>& fill, int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(fill.Count()) &&
         fill[static_cast<uint32_t>(index)] > 0.0f;
}

// The share a child asks of each auto index it spans; indices are walked in 64 bits so that a
// cell near the largest index cannot wrap.
void AskShares(GridAxisSolution& axis, const GenericArray<float>& fill, int32_t first, int32_t span,
               float padded_size) {
  // A child without a positive span asks for nothing, and the division below never meets a zero.
  if (span < 1) return;
  span = std::min(span, kMaxGridSpan);
  // The share is taken over the whole span, weighted indices included. A child 90 wide over three
  // columns, one of them weighted, asks 30 of each auto column; the other 30 is not moved onto
  // them.
  const float share = padded_size / static_cast<float>(span);
  const int64_t end = static_cast<int64_t>(first) + span;
  for (int64_t index = first; index < end && index <= INT32_MAX; ++index) {
    if (IsWeighted(fill, index)) continue;
    const auto key = static_cast<int32_t>(index);
    if (float* size = axis.sizes.Get(key)) {
      *size = std::max(*size, share);
    } else {
      // An index enters order only when its size is first inserted. A second entry would count its
      // size twice in SumSizes and PlaceInOrder. The floor of 0 covers a negative share, which
      // negative padding could give.
      axis.sizes.Insert(key, std::max(share, 0.0f));
      axis.order.Push(key);
    }
  }
}

// Solve calls this before ShareWeighted, while order still holds auto indices alone, so the sum is
// the space they take.
float SumSizes(const GridAxisSolution& axis) {
  float sum = 0.0f;
  for (int32_t index : axis.order) sum += axis.SizeOf(index);
  return sum;
}

// Divides the leftover in proportion to the weights: with 300 left and weights [0, 1, 2] the unit
// is 100, so index 1 gets 100 and index 2 gets 200. When the auto indices have used more than
// there is, the unit is 0 and the weighted indices are still entered, with size 0.
void ShareWeighted(GridAxisSolution& axis, const GenericArray<float>& fill, float left) {
  float sum = 0.0f;
  for (float weight : fill) sum += weight;
  if (!(sum > 0.0f) || fill.IsEmpty()) return;
  const float unit = std::max(0.0f, left / sum);
  for (uint32_t i = 0; i < fill.Count(); ++i) {
    if (!(fill[i] > 0.0f)) continue;
    // AskShares skips weighted indices, so this key is not yet present and order stays free of
    // duplicates.
    axis.sizes.Insert(static_cast<int32_t>(i), fill[i] * unit);
    axis.order.Push(static_cast<int32_t>(i));
  }
}

// The indices arrive in the order they were asked for, so they are sorted before the sizes are
// added up. Index 5 of size 20 and index 1 of size 30 give starts 30 and 0 and a total of 50; the
// unused indices between them add nothing.
void PlaceInOrder(GridAxisSolution& axis) {
  QuickSortInt32(axis.order.Count(), axis.order.Data());
  float running = 0.0f;
  for (int32_t index : axis.order) {
    axis.starts.Insert(index, running);
    running += axis.SizeOf(index);
  }
  axis.total = running;
}

// A child with no slot, or with a slot of another type, shares one constant default: cell (0, 0),
// one row by one column, stretched.
const GridWidgetSlot& GridSlotOf(const Widget* child) {
  static const GridWidgetSlot kDefault;
  const GridWidgetSlot* slot = ItemCast<GridWidgetSlot>(child->GetSlot());
  return slot != nullptr ? *slot : kDefault;
}

float FillWeightAt(const GenericArray<float>& fill, int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= fill.Count()) return 0.0f;
  return fill[static_cast<uint32_t>(index)];
}

// A NaN or infinite weight is refused because it would enter the sum in ShareWeighted and spoil
// the share of every weighted index.
void SetFillWeightAt(GenericArray<float>& fill, int32_t index, float weight) {
  if (index < 0 || !std::isfinite(weight)) return;
  while (fill.Count() <= static_cast<uint32_t>(index)) fill.Push(0.0f);
  fill[static_cast<uint32_t>(index)] = weight;
}

// The list is cleared first, so a source without the array leaves it empty and makes every index
// auto.
void CopyFill(GenericArray<float>& fill, const BaseContainer* source, uint32_t index) {
  fill.Clear();
  const auto* values = source->GetArray<VariableType::kScalarArray>(index);
  if (values == nullptr) return;
  for (float value : *values) fill.Push(value);
}

}  // namespace

float GridAxisSolution::SizeOf(int32_t index) const {
  const float* size = sizes.Get(index);
  return size != nullptr ? *size : 0.0f;
}

float GridAxisSolution::StartOf(int32_t index) const {
  const float* start = starts.Get(index);
  return start != nullptr ? *start : 0.0f;
}

void GridLayoutWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(GridLayoutWidgetClass::kClassHash)) return;
  CopyFill(row_fill_, source, GridLayoutWidgetClass::row_fill_index);
  CopyFill(column_fill_, source, GridLayoutWidgetClass::column_fill_index);
}

GridSolution GridLayoutWidget::Solve(float width, float height) {
  GridSolution solution;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    // With no flags set, neither available length is a limit, so the zeros do not squeeze the
    // child.
    const Vector2 measured = child->Measure({0.0f, 0.0f}, 0);
    const GridWidgetSlot& slot = GridSlotOf(child);
    const WidgetPadding& padding = slot.GetPadding();
    AskShares(solution.columns, column_fill_, slot.GetColumn(), slot.GetColumnSpan(),
              padding.left + padding.right + measured.x);
    AskShares(solution.rows, row_fill_, slot.GetRow(), slot.GetRowSpan(),
              padding.top + padding.bottom + measured.y);
  }
  // Taken only after all children have asked, since a later child can still raise an auto size. A
  // height of 400 with auto rows of 60 and 40 leaves 300.
  const float left_height = height - SumSizes(solution.rows);
  const float left_width = width - SumSizes(solution.columns);
  ShareWeighted(solution.rows, row_fill_, left_height);
  ShareWeighted(solution.columns, column_fill_, left_width);
  PlaceInOrder(solution.rows);
  PlaceInOrder(solution.columns);
  return solution;
}

Vector2 GridLayoutWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  const GridSolution solution = Solve(available.x, available.y);
  return {solution.columns.total, solution.rows.total};
}

void GridLayoutWidget::ArrangeChildren() {
  if (GetFirstChild() == nullptr) return;
  const WidgetRect bounds = GetScreenRect();
  const GridSolution solution = Solve(bounds.width, bounds.height);
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    // The same test as in Solve: a hidden child asked for no space, so its cells may have no
    // entry.
    if (!child->IsVisible()) continue;
    const GridWidgetSlot& slot = GridSlotOf(child);
    const int32_t column = slot.GetColumn();
    const int32_t row = slot.GetRow();
    // The last spanned index, saturated: the grid has no cell past the largest index.
    const auto last = [](int32_t first, int32_t span) {
      return static_cast<int32_t>(
          std::min<int64_t>(static_cast<int64_t>(first) + span - 1, INT32_MAX));
    };
    const int32_t last_column = last(column, slot.GetColumnSpan());
    const int32_t last_row = last(row, slot.GetRowSpan());
    const float x = solution.columns.StartOf(column);
    const float y = solution.rows.StartOf(row);
    // The cell runs from the start of the first spanned index to the end of the last. With columns
    // of 40, 60 and 50, a child at column 1 spanning 2 starts at 40 and is 100 + 50 - 40 = 110
    // wide.
    const WidgetRect cell{
        bounds.x + x, bounds.y + y,
        solution.columns.StartOf(last_column) + solution.columns.SizeOf(last_column) - x,
        solution.rows.StartOf(last_row) + solution.rows.SizeOf(last_row) - y};
    child->SetScreenRect(AlignChildRect(cell, slot.GetPadding(), slot.GetHorizontalAlign(),
                                        slot.GetVerticalAlign(), child, nullptr, nullptr));
  }
}

float GridLayoutWidget::GetRowFillWeight(int32_t index) const {
  return FillWeightAt(row_fill_, index);
}

float GridLayoutWidget::GetColumnFillWeight(int32_t index) const {
  return FillWeightAt(column_fill_, index);
}

void GridLayoutWidget::SetRowFillWeight(int32_t index, float weight) {
  SetFillWeightAt(row_fill_, index, weight);
}

void GridLayoutWidget::SetColumnFillWeight(int32_t index, float weight) {
  SetFillWeightAt(column_fill_, index, weight);
}

void GridLayoutWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalarArray,
       .name = "RowFill",
       .default_text = "0",
       .editor_kind = "editbox",
       .category = "Grid",
       .index = &row_fill_index,
       .category_sort_order = -50},
      {.type = VariableType::kScalarArray,
       .name = "ColumnFill",
       .default_text = "0",
       .editor_kind = "editbox",
       .category = "Grid",
       .index = &column_fill_index,
       .category_sort_order = -50},
  };
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// The position is not used, as a grid child is placed by its row and column.
void GridLayoutWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<GridWidgetSlotClass>(out);
}

}  // namespace tsr
