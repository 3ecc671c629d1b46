/*
 * Stores a child's box as two anchor points, four offsets and an alignment, and turns them into a
 * rectangle when the parent's is known. The right and bottom offsets count inward from the maximum
 * anchor, so the setters for position and size convert to that form before storing. A container
 * can fill the same fields, and ComputeRect reads them without changing the slot.
 */
#include "widgets/frame/frame_widget_slot.h"

#include <cmath>
#include <initializer_list>

#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/core/widget.h"
#include "widgets/frame/frame_widget_slot_class.h"

namespace tsr {
namespace {

// Infinities are refused along with NaN.
bool AllFinite(std::initializer_list<float> values) {
  for (float value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace

FrameWidgetSlot::FrameWidgetSlot() = default;

FrameWidgetSlot::FrameWidgetSlot(float x, float y, float width, float height) {
  SetRect(x, y, width, height);
}

FrameWidgetSlot::FrameWidgetSlot(FrameAnchorPreset preset, float left, float top, float right,
                                 float bottom) {
  // The minimum anchor stays at (0, 0) throughout, and a value outside the enum acts as kTopLeft.
  // With kStretch, a left and right offset of 10 in a parent 200 wide give a width of 200 - 10 -
  // 10 = 180.
  switch (preset) {
    case FrameAnchorPreset::kTopLeft:
      break;
    case FrameAnchorPreset::kStretch:
      anchor_max_ = Vector2{1.0f, 1.0f};
      break;
    case FrameAnchorPreset::kStretchHorizontal:
      anchor_max_ = Vector2{1.0f, 0.0f};
      break;
  }
  SetOffsets(left, top, right, bottom);
}

void FrameWidgetSlot::LoadFromSource(const BaseContainer* source) {
  // The indices below belong to the frame slot class, so a container of another class is ignored
  // as a whole.
  if (source == nullptr || ItemCast<FrameWidgetSlotClass>(source->GetClass()) == nullptr) return;
  using Class = FrameWidgetSlotClass;
  if (const Vector4* anchor = source->GetVector4(Class::anchor_index)) {
    anchor_min_ = Vector2{anchor->x, anchor->y};
    anchor_max_ = Vector2{anchor->z, anchor->w};
  }
  offsets_[kLeft] = source->GetFloat(Class::offset_left_index);
  offsets_[kTop] = source->GetFloat(Class::offset_top_index);
  offsets_[kRight] = source->GetFloat(Class::offset_right_index);
  offsets_[kBottom] = source->GetFloat(Class::offset_bottom_index);
  if (const Vector2* alignment = source->GetVector2(Class::alignment_index)) {
    alignment_ = *alignment;
  }
  size_to_content_ = source->GetBool(Class::size_to_content_index);
}

// Geometry from layouts and scripts: a value that is not a number is refused, and the slot
// keeps what it had (NaN passes every clamp of the layout pass).
void FrameWidgetSlot::SetOffsets(float left, float top, float right, float bottom) {
  if (!AllFinite({left, top, right, bottom})) return;
  offsets_[kLeft] = left;
  offsets_[kTop] = top;
  offsets_[kRight] = right;
  offsets_[kBottom] = bottom;
}

Vector2 FrameWidgetSlot::GetSlotSize() const {
  // Left 20 and right -120 give -20 + 120 = 100. Where the anchors differ, the parent's size also
  // counts and this is not the width on screen.
  return Vector2{-offsets_[kLeft] - offsets_[kRight], -offsets_[kTop] - offsets_[kBottom]};
}

void FrameWidgetSlot::SetPos(float x, float y) {
  if (!AllFinite({x, y})) return;
  // Right and bottom take up the change, so the sums that make the size stay the same: left 0 and
  // right -100 moved to x = 20 give right -120. This has to happen before left and top are
  // overwritten, because it needs their old values.
  offsets_[kRight] += offsets_[kLeft] - x;
  offsets_[kBottom] += offsets_[kTop] - y;
  offsets_[kLeft] = x;
  offsets_[kTop] = y;
}

void FrameWidgetSlot::SetSize(float width, float height) {
  if (!AllFinite({width, height})) return;
  offsets_[kRight] = -offsets_[kLeft] - width;
  offsets_[kBottom] = -offsets_[kTop] - height;
}

void FrameWidgetSlot::SetRect(float x, float y, float width, float height) {
  if (!AllFinite({x, y, width, height})) return;
  // SetOffsets checks again, which also refuses finite inputs whose sum overflows to infinity.
  SetOffsets(x, y, -x - width, -y - height);
}

void FrameWidgetSlot::Move(float dx, float dy) {
  if (!AllFinite({dx, dy})) return;
  // Opposite signs on opposite edges keep the size, for stretched boxes as well as fixed ones.
  offsets_[kLeft] += dx;
  offsets_[kTop] += dy;
  offsets_[kRight] -= dx;
  offsets_[kBottom] -= dy;
}

WidgetRect FrameWidgetSlot::ComputeRect(Widget* child, const WidgetRect& parent_rect) const {
  const float left = parent_rect.x + parent_rect.width * anchor_min_.x + offsets_[kLeft];
  const float top = parent_rect.y + parent_rect.height * anchor_min_.y + offsets_[kTop];
  // Exact comparison: equal anchors are how a layout says "fixed size".
  const bool fixed_x = anchor_min_.x == anchor_max_.x;
  const bool fixed_y = anchor_min_.y == anchor_max_.y;
  // Without a child there is no content: it measures (0, 0).
  Vector2 measured{0.0f, 0.0f};
  // Measuring is skipped when neither direction could use the result. The child is offered the
  // parent's full size, without the offsets taken off.
  if (child != nullptr && size_to_content_ && (fixed_x || fixed_y)) {
    measured = child->Measure(Vector2{parent_rect.width, parent_rect.height}, 3);
  }
  // Without content sizing, the width is the distance between the two anchored edges. In a parent
  // at x = 0 and 400 wide, with both anchors at 0.5 and both offsets at -50, left is 150 and the
  // width is 200 + 50 - 150 = 100.
  const float width =
      size_to_content_ && fixed_x
          ? measured.x
          : parent_rect.x + parent_rect.width * anchor_max_.x - offsets_[kRight] - left;
  const float height =
      size_to_content_ && fixed_y
          ? measured.y
          : parent_rect.y + parent_rect.height * anchor_max_.y - offsets_[kBottom] - top;
  // Alignment uses the final size, so it comes last: 0.5 with a width of 100 moves the box 50 to
  // the left.
  return WidgetRect{left - width * alignment_.x, top - height * alignment_.y, width, height};
}

bool CheckAnchorsForPosSize(const Widget* widget, uint32_t directions) {
  const FrameWidgetSlot* slot =
      widget != nullptr ? ItemCast<FrameWidgetSlot>(widget->GetSlot()) : nullptr;
  // Only frame slots have anchors; anything else has no position to check.
  if (slot == nullptr) return false;
  const Vector2 min = slot->GetAnchorMin();
  const Vector2 max = slot->GetAnchorMax();
  // A direction counts only when its bit is set: 1 accepts a slot stretched only vertically, and 0
  // accepts every frame slot.
  if (((directions & 1) != 0 && min.x != max.x) || ((directions & 2) != 0 && min.y != max.y)) {
    LogPrintf(ERROR, GUI,
              "Position/Size works only when min and max anchor is the same in given direction");
    return false;
  }
  return true;
}

}  // namespace tsr
