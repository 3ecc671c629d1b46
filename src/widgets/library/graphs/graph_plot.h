#pragma once
// What the graph widgets share to put points on screen: the bounds of a series, the
// normalised position of a point inside a plot rectangle, and the cut of a segment at the
// plot's top and bottom edges (its sides do not cut: a segment that leaves through a side only
// is dropped).

#include <cfloat>
#include <cstdint>

#include "platform/widget_render.h"
#include "system/math/math_types.h"

namespace tsr {

class WidgetDrawContext;

struct GraphBounds {
  float min_x = FLT_MAX;
  float max_x = -FLT_MAX;
  float min_y = FLT_MAX;
  float max_y = -FLT_MAX;

  void Widen(const Vector2& point);
  // Back to the empty bounds.
  void Reset() { *this = GraphBounds{}; }
  void ResetX();
  void ResetY();
};

// The screen point of `point` in `plot`: x runs left to right over the x bounds (an empty x
// range plots at the middle), larger y values higher (an empty y range at mid height);
// transposed, x runs down and y to the right.
Vector2 GraphScreenPoint(const WidgetRect& plot, const GraphBounds& bounds, bool transposed,
                         const Vector2& point);

// The part of a -> b to draw in `plot`, cut at its top and bottom edges; false when nothing
// is left.
bool ClipSegmentToPlotBand(const WidgetRect& plot, Vector2 a, Vector2 b, Vector2& from,
                           Vector2& to);

// One two-point line in primitive mode 1, untextured.
void DrawGraphLine(WidgetDrawContext& context, const Vector2& from, const Vector2& to,
                   uint32_t colour, float width);

}  // namespace tsr
