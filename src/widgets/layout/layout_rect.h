#pragma once
// The rectangle operations that the container kinds share: aligning a child
// inside its cell, snapping to whole pixels, intersecting and fitting an
// aspect ratio. Rectangles are (x, y, width, height) in floats.

#include <cstdint>

#include "platform/widget_render.h"  // WidgetRect, shared with the renderer interface
#include "system/math/math_types.h"

namespace tsr {

class Widget;

// Padding of a child inside its cell, in the order of the "Padding" value.
struct WidgetPadding {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// The values of the script enumerations LayoutHorizontalAlign and
// LayoutVerticalAlign.
enum class LayoutHorizontalAlign : int32_t { kLeft = 0, kCenter = 1, kRight = 2, kStretch = 3 };
enum class LayoutVerticalAlign : int32_t { kTop = 0, kCenter = 1, kBottom = 2, kStretch = 3 };

// Right and bottom edges within this much of the next whole pixel snap up.
inline constexpr float kPixelSnapTolerance = 0.001f;

// The child's rectangle in `available`. The desired size is (0, 0) when both
// directions stretch, else `desired` when given, else the child's Measure with
// the available size and both constraints (also written to `measured` when
// given). An alignment outside 0..3 logs an ERROR and leaves that direction's
// position and size 0.
WidgetRect AlignChildRect(const WidgetRect& available, const WidgetPadding& padding,
                          int32_t horizontal_align, int32_t vertical_align, Widget* child,
                          const Vector2* desired, Vector2* measured);

// Whole-pixel edges; unchanged when `widget_flags` holds NO_PIXEL_PERFECT.
WidgetRect SnapRectToPixels(const WidgetRect& rect, uint32_t widget_flags);

// The overlap of the two rectangles, snapped, never of negative size.
WidgetRect IntersectRects(const WidgetRect& a, const WidgetRect& b);

// The largest size of the given aspect (width / height) inside `size`.
Vector2 FitAspectRatio(Vector2 size, float aspect);

// The number of VISIBLE children; 0 for null.
uint32_t CountVisibleChildren(const Widget* widget);

// The corners of (left, top, right, bottom) clockwise from the top left:
// eight floats, x then y of each.
struct QuadCorners {
  float values[8];
};
QuadCorners RectToQuadCorners(float left, float top, float right, float bottom);

}  // namespace tsr
