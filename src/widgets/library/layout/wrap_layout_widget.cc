/*
 * Breaks a row of children into lines, once to report a size and once to place them. Measure
 * breaks at the widest cell's width, capped by a constrained available width, whereas
 * ArrangeChildren breaks at the width of the final rectangle; a wider rectangle can thus hold more
 * cells per line than were measured. In both, a cell is the child's measured size plus its slot's
 * padding, and hidden children take no room.
 */
#include "widgets/library/layout/wrap_layout_widget.h"

#include <algorithm>

#include "system/containers/local_array.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/slots/slot_source.h"

namespace tsr {
namespace {

// Falls back to a shared default slot when the child's slot is of another kind.
const WrapLayoutWidgetSlot& WrapSlotOf(const Widget* child) {
  static const WrapLayoutWidgetSlot kDefault;
  const WrapLayoutWidgetSlot* slot = ItemCast<WrapLayoutWidgetSlot>(child->GetSlot());
  return slot != nullptr ? *slot : kDefault;
}

}  // namespace

Vector2 WrapLayoutWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  // The line width is known only after the last child is measured, so the cells are kept for a
  // second pass that breaks them into lines.
  LocalArray<Vector2, kInlineCells> cells;
  float line_width = 0.0f;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const WidgetPadding& padding = WrapSlotOf(child).GetPadding();
    const float across = padding.left + padding.right;
    const float down = padding.top + padding.bottom;
    const Vector2 measured =
        child->Measure({available.x - across, available.y - down}, constraint_flags);
    cells.Push({measured.x + across, measured.y + down});
    line_width = std::max(line_width, measured.x + across);
  }
  if ((constraint_flags & 1u) != 0) line_width = std::min(line_width, available.x);
  float left = line_width;
  float completed = 0.0f;
  float line_height = 0.0f;
  for (const Vector2& cell : cells) {
    left -= cell.x;
    // Cells 60, 30 and 40 wide give a line width of 60 and three lines: 60 fills the first
    // exactly, 30 leaves 30, and 40 does not fit into that. A cell wider than a capped line breaks
    // at once, but an empty line adds no height.
    if (left < 0.0f) {
      completed += line_height;
      line_height = 0.0f;
      left = line_width - cell.x;
    }
    line_height = std::max(line_height, cell.y);
  }
  // The last line is still open when the loop ends, so its height is added here.
  return {line_width, completed + line_height};
}

void WrapLayoutWidget::ArrangeChildren() {
  const WidgetRect bounds = GetScreenRect();
  float x = bounds.x;
  float y = bounds.y;
  float left = bounds.width;
  float line_height = 0.0f;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const WidgetPadding& padding = WrapSlotOf(child).GetPadding();
    const Vector2 measured = child->Measure({bounds.width, bounds.height}, 3);
    const float cell_width = measured.x + padding.left + padding.right;
    const float cell_height = measured.y + padding.top + padding.bottom;
    // On a fresh line this adds a height of 0, so a child wider than the rectangle stays at the
    // top and simply sticks out. Its negative remainder sends the next child to a new line.
    if (left < cell_width) {
      y += line_height;
      x = bounds.x;
      line_height = 0.0f;
      left = bounds.width;
    }
    // The cell is exactly the measured size plus padding, so left and top leave nothing to
    // distribute; children shorter than their line sit at its top.
    child->SetScreenRect(AlignChildRect({x, y, cell_width, cell_height}, padding,
                                        static_cast<int32_t>(LayoutHorizontalAlign::kLeft),
                                        static_cast<int32_t>(LayoutVerticalAlign::kTop), child,
                                        &measured, nullptr));
    x += cell_width;
    line_height = std::max(line_height, cell_height);
    left -= cell_width;
  }
}

void WrapLayoutWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<WrapLayoutWidgetSlotClass>(out);
}

}  // namespace tsr
