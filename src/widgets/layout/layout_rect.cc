/*
 * Computes child rectangles, pixel snapping, overlaps and aspect fits for the container widgets,
 * without keeping any state. AlignChildRect gets one size for the child, given or measured, and
 * then solves the horizontal and vertical directions separately through AlignAxis. IntersectRects
 * relies on SnapRectToPixels, so its results have whole-pixel edges.
 */
#include "widgets/layout/layout_rect.h"

#include <algorithm>
#include <cmath>

#include "system/log/log.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_flags.h"

namespace tsr {
namespace {

// The float's floor inside the signed 32-bit range; other values (and NaN)
// pass through, as a conversion to int would be undefined there.
float FloorInIntRange(float value) {
  if (value >= -2147483648.0f && value < 2147483648.0f) return std::floor(value);
  return value;
}

// One direction of AlignChildRect: the cell's start and length, the padding
// before and after, the desired length; false for an unknown alignment.
bool AlignAxis(int32_t align, float start, float length, float pad_before, float pad_after,
               float desired, float& position, float& size) {
  switch (align) {
    case 0:
      size = std::min(length, desired);
      position = start + pad_before;
      return true;
    case 1:
      size = std::min(length, desired);
      // Centres the child in the cell, shifted by half the padding difference, and not before the
      // start. With start 10, length 100, padding 4 before and 0 after, and desired 20, the
      // position is 10 + 52 - 10 = 52.
      position = std::max(start, start + (pad_before - pad_after + length) * 0.5f - desired * 0.5f);
      return true;
    case 2:
      size = std::min(length, desired);
      // A child too long for the cell would begin before it, so the position is held at the start.
      position = std::max(start, start + length - desired - pad_after);
      return true;
    case 3:
      size = length - pad_after - pad_before;
      position = start + pad_before;
      return true;
    default:
      return false;
  }
}

}  // namespace

WidgetRect AlignChildRect(const WidgetRect& available, const WidgetPadding& padding,
                          int32_t horizontal_align, int32_t vertical_align, Widget* child,
                          const Vector2* desired, Vector2* measured) {
  constexpr int32_t kStretch = 3;
  Vector2 size{0.0f, 0.0f};
  // When both directions stretch, the cell and padding alone decide the result, so the cost of
  // measuring is saved and `measured` is not written.
  if (horizontal_align != kStretch || vertical_align != kStretch) {
    if (desired != nullptr) {
      size = *desired;
    } else {
      // No child to measure: nothing to make room for.
      if (child != nullptr) size = child->Measure(Vector2{available.width, available.height}, 3);
      if (measured != nullptr) *measured = size;
    }
  }
  WidgetRect result;
  if (!AlignAxis(horizontal_align, available.x, available.width, padding.left, padding.right,
                 size.x, result.x, result.width)) {
    LogPrintf(ERROR, GUI, "Given LayoutHorizontalAlign value not supported");
  }
  if (!AlignAxis(vertical_align, available.y, available.height, padding.top, padding.bottom, size.y,
                 result.y, result.height)) {
    LogPrintf(ERROR, GUI, "Given LayoutVerticalAlign value not supported");
  }
  return result;
}

WidgetRect SnapRectToPixels(const WidgetRect& rect, uint32_t widget_flags) {
  if ((widget_flags & WidgetFlags::NO_PIXEL_PERFECT) != 0) return rect;
  const float left = FloorInIntRange(rect.x);
  const float top = FloorInIntRange(rect.y);
  // The width comes from the snapped edges, not from rounding the width itself: x 10.4 and width
  // 20.2 give edges 10 and 30, so width 20. The tolerance keeps a right edge of 19.9995 from
  // losing a pixel to float error.
  const float right = FloorInIntRange(rect.x + rect.width + kPixelSnapTolerance);
  const float bottom = FloorInIntRange(rect.y + rect.height + kPixelSnapTolerance);
  return WidgetRect{left, top, right - left, bottom - top};
}

WidgetRect IntersectRects(const WidgetRect& a, const WidgetRect& b) {
  WidgetRect overlap;
  overlap.x = std::max(a.x, b.x);
  overlap.y = std::max(a.y, b.y);
  overlap.width = std::min(a.x + a.width, b.x + b.width) - overlap.x;
  overlap.height = std::min(a.y + a.height, b.y + b.height) - overlap.y;
  // Flags of 0 force the snap. Rectangles that do not meet have a negative size here, which the
  // next lines turn into 0.
  overlap = SnapRectToPixels(overlap, 0);
  if (overlap.width < 0.0f) overlap.width = 0.0f;
  if (overlap.height < 0.0f) overlap.height = 0.0f;
  return overlap;
}

Vector2 FitAspectRatio(Vector2 size, float aspect) {
  // A zero side would make the ratio undefined.
  constexpr float kMinimumSide = 0.0001f;
  if (size.x == 0.0f) size.x = kMinimumSide;
  if (size.y == 0.0f) size.y = kMinimumSide;
  const float own = size.x / size.y;
  // The side that limits is kept: 200 x 100 with aspect 4 becomes 200 x 50, and with aspect 1 it
  // becomes 100 x 100.
  if (aspect > own) return Vector2{size.x, size.x / aspect};
  if (aspect < own) return Vector2{size.y * aspect, size.y};
  return size;
}

uint32_t CountVisibleChildren(const Widget* widget) {
  if (widget == nullptr) return 0;
  uint32_t count = 0;
  // Walks direct children only; what they contain is not counted.
  for (const Widget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->IsVisible()) ++count;
  }
  return count;
}

QuadCorners RectToQuadCorners(float left, float top, float right, float bottom) {
  return QuadCorners{{left, top, right, top, right, bottom, left, bottom}};
}

}  // namespace tsr
