/*
 * Turns series points into clipped screen lines for the graph widgets. Bounds gathered by Widen
 * give GraphScreenPoint its scale, ClipSegmentToPlotBand cuts the resulting screen segments, and
 * DrawGraphLine emits what is left. The functions keep no state between calls.
 */
#include "widgets/library/graphs/graph_plot.h"

#include <algorithm>
#include <optional>

#include "widgets/draw/draw_context.h"

namespace tsr {
namespace {

// Points exactly on an edge count as inside, so the extreme points of a series are not clipped
// away.
bool Inside(const WidgetRect& plot, const Vector2& p) {
  return plot.x <= p.x && p.x <= plot.x + plot.width && plot.y <= p.y &&
         p.y <= plot.y + plot.height;
}

// Where a -> b meets the horizontal edge at `edge_y` between the plot's sides, within the
// segment; none for a parallel segment.
std::optional<Vector2> EdgeCrossing(const WidgetRect& plot, const Vector2& a, const Vector2& b,
                                    float edge_y) {
  const float dy = b.y - a.y;
  if (dy == 0.0f) return std::nullopt;
  const float t = (edge_y - a.y) / dy;
  // Written as a negation so that NaN is rejected too. From (0, 10) to (10, 30) with the edge at
  // 20, t is 0.5 and the crossing is at x 5.
  if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
  const float x = a.x + t * (b.x - a.x);
  if (!(x >= plot.x && x <= plot.x + plot.width)) return std::nullopt;
  return Vector2{x, edge_y};
}

// The crossing with the top edge, else with the bottom one.
std::optional<Vector2> FirstCrossing(const WidgetRect& plot, const Vector2& a, const Vector2& b) {
  if (auto top = EdgeCrossing(plot, a, b, plot.y)) return top;
  return EdgeCrossing(plot, a, b, plot.y + plot.height);
}

}  // namespace

// Empty bounds have their minimum above their maximum, so the first point sets both ends. A NaN
// coordinate compares false and leaves its bound alone.
void GraphBounds::Widen(const Vector2& point) {
  min_x = std::min(min_x, point.x);
  max_x = std::max(max_x, point.x);
  min_y = std::min(min_y, point.y);
  max_y = std::max(max_y, point.y);
}

void GraphBounds::ResetX() {
  min_x = FLT_MAX;
  max_x = -FLT_MAX;
}

void GraphBounds::ResetY() {
  min_y = FLT_MAX;
  max_y = -FLT_MAX;
}

Vector2 GraphScreenPoint(const WidgetRect& plot, const GraphBounds& bounds, bool transposed,
                         const Vector2& point) {
  float u = bounds.max_x == bounds.min_x
                ? 0.5f
                : (point.x - bounds.min_x) * (1.0f / (bounds.max_x - bounds.min_x));
  float v = bounds.max_y == bounds.min_y
                ? 0.5f
                : 1.0f - (point.y - bounds.min_y) / (bounds.max_y - bounds.min_y);
  // v was flipped for a downward screen axis, so 1 - v restores the plain y fraction. With bounds
  // x 0..10 and y 0..4, point (5, 1) gives u 0.5, v 0.75, and transposed u 0.25, v 0.5.
  if (transposed) {
    const float turned_u = 1.0f - v;
    v = u;
    u = turned_u;
  }
  return {plot.x + plot.width * u, plot.y + plot.height * v};
}

bool ClipSegmentToPlotBand(const WidgetRect& plot, Vector2 a, Vector2 b, Vector2& from,
                           Vector2& to) {
  const bool a_inside = Inside(plot, a);
  const bool b_inside = Inside(plot, b);
  if (a_inside && b_inside) {
    from = a;
    to = b;
    return true;
  }
  if (a_inside || b_inside) {
    const std::optional<Vector2> crossing = FirstCrossing(plot, a, b);
    if (!crossing) return false;
    from = a_inside ? a : *crossing;
    to = a_inside ? *crossing : b;
    return true;
  }
  // With both ends outside, the segment is kept only if it passes through both edges. The result
  // then runs from top to bottom, whichever way a -> b went.
  const std::optional<Vector2> top = EdgeCrossing(plot, a, b, plot.y);
  const std::optional<Vector2> bottom = EdgeCrossing(plot, a, b, plot.y + plot.height);
  if (!top || !bottom) return false;
  from = *top;
  to = *bottom;
  return true;
}

void DrawGraphLine(WidgetDrawContext& context, const Vector2& from, const Vector2& to,
                   uint32_t colour, float width) {
  WidgetMatrix identity;
  SetIdentity(identity);
  // The primitive is not ended here; the callers do that after their last line.
  context.BeginPrimitive(1, nullptr, identity);
  const Vector2 line[2] = {from, to};
  static constexpr float kUv[2] = {1.0f, 1.0f};
  context.DrawLine({line, 2}, colour, width, {0.0f, 0.0f}, 1.0f, false, nullptr, kUv);
}

}  // namespace tsr
