#include "widgets/library/graphs/ring_buffer_graph_widget.h"

#include <algorithm>

#include "widgets/draw/draw_context.h"

namespace tsr {

void RingBufferGraphWidget::AddPoint(const Vector2& point) {
  if (capacity_ == 0 || points_.size() < static_cast<size_t>(capacity_)) {
    points_.push_back(point);
  } else {
    // The capacity may have shrunk below the stored count: the head stays inside the points.
    head_ %= static_cast<int32_t>(points_.size());
    points_[static_cast<size_t>(head_)] = point;
    head_ = (head_ + 1) % static_cast<int32_t>(points_.size());
    // The overwritten point may have defined a bound.
    RecomputeBounds();
  }
  bounds_.Widen(point);
}

void RingBufferGraphWidget::DrawPlot(const WidgetRect& plot, WidgetDrawContext& context) {
  const size_t count = points_.size();
  if (count < 2) return;
  const GraphBounds& b = bounds_;
  screen_.resize(count);
  for (size_t k = 0; k < count; ++k) {
    Vector2 point = points_[(static_cast<size_t>(head_) + k) % count];
    point.y = std::max(std::min(point.y, b.max_y), b.min_y);
    screen_[k] = GraphScreenPoint(plot, b, IsTransposed(), point);
  }
  // One joined line per piece that fits the draw context's batch, each piece starting where
  // the last ended: a line call per segment would cost more than the segments themselves.
  WidgetMatrix identity;
  SetIdentity(identity);
  static constexpr float kUv[2] = {1.0f, 1.0f};
  for (size_t first = 0; first + 1 < count; first += kPiecePoints - 1) {
    const size_t points = std::min(kPiecePoints, count - first);
    context.BeginPrimitive(1, nullptr, identity);
    context.DrawLine({screen_.data() + first, points}, GetColour(), kLineWidth, {0.0f, 0.0f}, 1.0f,
                     false, nullptr, kUv);
  }
}

}  // namespace tsr
