/*
 * Lays out visible children in equally large cells addressed by the column and row in their slots.
 * Measure and ArrangeChildren both take the grid's dimensions from CountCells, so the size asked
 * for and the cells handed out rest on the same count. Measure multiplies one cell up to the whole
 * grid, while ArrangeChildren divides the actual rectangle back into cells, which may therefore be
 * larger or smaller than measured. The cell padding comes from the source or from its setter.
 */
#include "widgets/library/layout/uniform_grid_layout_widget.h"

#include <algorithm>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/slots/slot_source.h"

namespace tsr {
namespace {

// A child whose slot does not cast to this kind is laid out with a default slot. That default is a
// function static, so the returned reference stays valid after the call.
const UniformGridWidgetSlot& UniformSlotOf(const Widget* child) {
  static const UniformGridWidgetSlot kDefault;
  const UniformGridWidgetSlot* slot = ItemCast<UniformGridWidgetSlot>(child->GetSlot());
  return slot != nullptr ? *slot : kDefault;
}

// The number of columns and rows: the largest indices plus one, counted in 64 bits so that an
// index of 2^31 - 1 gives 2^31 cells instead of a wrapped, negative count. Negative indices
// count as 0.
struct CellCounts {
  int64_t columns = 1;
  int64_t rows = 1;
};

CellCounts CountCells(const Widget* grid) {
  // Starting at 0 keeps both counts at 1 or more even without visible children, so ArrangeChildren
  // never divides by zero.
  int32_t last_column = 0;
  int32_t last_row = 0;
  for (Widget* child = grid->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    // A hidden child does not stretch the grid: with visible children in columns 0 and 2 and a
    // hidden one in column 9 there are 3 columns.
    if (!child->IsVisible()) continue;
    last_column = std::max(last_column, UniformSlotOf(child).GetColumn());
    last_row = std::max(last_row, UniformSlotOf(child).GetRow());
  }
  return {static_cast<int64_t>(last_column) + 1, static_cast<int64_t>(last_row) + 1};
}

}  // namespace

void UniformGridLayoutWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(UniformGridLayoutWidgetClass::kClassHash)) {
    return;
  }
  // A null result keeps the current padding. The four components fill WidgetPadding in the order
  // of its members.
  if (const Vector4* padding =
          source->GetVector4(UniformGridLayoutWidgetClass::cell_padding_index)) {
    cell_padding_ = WidgetPadding{padding->x, padding->y, padding->z, padding->w};
  }
}

Vector2 UniformGridLayoutWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Vector2 largest{0.0f, 0.0f};
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    // Children are measured with no constraint bits set, so the zero size passed along is not
    // meant as a limit.
    const Vector2 measured = child->Measure({0.0f, 0.0f}, 0);
    // Width and height are maximised separately and may come from different children: 80 x 10 and
    // 30 x 40 make a cell of 80 x 40.
    largest.x = std::max(largest.x, measured.x);
    largest.y = std::max(largest.y, measured.y);
  }
  // The padding counts once per cell, not once for the grid: a largest width of 40, padding of 5
  // on both sides and 3 columns give (40 + 5 + 5) * 3 = 150.
  const CellCounts cells = CountCells(this);
  return {
      (largest.x + cell_padding_.left + cell_padding_.right) * static_cast<float>(cells.columns),
      (largest.y + cell_padding_.top + cell_padding_.bottom) * static_cast<float>(cells.rows)};
}

void UniformGridLayoutWidget::ArrangeChildren() {
  if (GetFirstChild() == nullptr) return;
  const CellCounts cells = CountCells(this);
  const WidgetRect bounds = GetScreenRect();
  // Cells split the rectangle evenly whatever the children measured: a width of 300 with 3 columns
  // gives cells of 100, and column 2 starts 200 from the left edge.
  const float cell_width = bounds.width / static_cast<float>(cells.columns);
  const float cell_height = bounds.height / static_cast<float>(cells.rows);
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const UniformGridWidgetSlot& slot = UniformSlotOf(child);
    const WidgetRect cell{bounds.x + static_cast<float>(slot.GetColumn()) * cell_width,
                          bounds.y + static_cast<float>(slot.GetRow()) * cell_height, cell_width,
                          cell_height};
    // The full cell goes in together with the padding, so the padding is applied inside the cell
    // and neighbouring cells touch.
    child->SetScreenRect(AlignChildRect(cell, cell_padding_, slot.GetHorizontalAlign(),
                                        slot.GetVerticalAlign(), child, nullptr, nullptr));
  }
}

void UniformGridLayoutWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector4,
       .name = "Cell Padding",
       .default_text = "0 0 0 0",
       .editor_kind = "widgetOffset",
       .category = "Appearance",
       .index = &cell_padding_index},
  };
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void UniformGridLayoutWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out,
                                                    const Vector2* position) {
  CreateSlotSourceOfClass<UniformGridWidgetSlotClass>(out);
}

}  // namespace tsr
