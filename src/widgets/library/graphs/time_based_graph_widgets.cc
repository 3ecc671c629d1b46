/*
 * Samples a changing value into a ring buffer of points and draws it, in one variant with a fixed
 * y range, axis and labels. AddValue passes each value through TakeValue, which holds it as
 * pending until an interval has passed; StorePendingPoint then adds the point and shifts all x
 * values so that the oldest is 0. The variant with axes clamps the pending value between those two
 * steps, and its flags colour the next drawing.
 */
#include "widgets/library/graphs/time_based_graph_widgets.h"

#include <algorithm>

#include "platform/numbers/saturating_cast.h"
#include "system/time/timer.h"
#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

constexpr int32_t kTimeGraphFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};

double EngineMilliseconds() {
  return GetElapsedTime(1000);
}

}  // namespace

// The clock is called without a check for each value, so whatever SetClock puts in its place must
// not be null.
TimeBasedGraphWidget::TimeBasedGraphWidget() : clock_(&EngineMilliseconds) {}

void TimeBasedGraphWidget::ResetBounds() {
  bounds_.ResetX();
  if (automatic_y_range_) bounds_.ResetY();
}

// Runs whenever a full buffer overwrites a point. Bounds are taken axis by axis instead of through
// Widen, so that a fixed y range survives.
int32_t TimeBasedGraphWidget::RecomputeBounds() {
  ResetBounds();
  for (const Vector2& point : points_) {
    bounds_.min_x = std::min(bounds_.min_x, point.x);
    bounds_.max_x = std::max(bounds_.max_x, point.x);
    if (!automatic_y_range_) continue;
    bounds_.min_y = std::min(bounds_.min_y, point.y);
    bounds_.max_y = std::max(bounds_.max_y, point.y);
  }
  return static_cast<int32_t>(points_.size());
}

// Returns true when a point is due. Until then last_sample_time_ stays put and time adds up: with
// an interval of 100 and values at 40, 80 and 120 ms after the last sample, the third is due and x
// advances by 120. Averaging weights later values more: after a store, 10, 20, 30 leave 10, 15,
// then 22.5 pending.
bool TimeBasedGraphWidget::TakeValue(float value) {
  if (averaging_ && pending_ != kNoValue) value = (pending_ + value) * 0.5f;
  pending_ = value;
  const double now = clock_();
  const double dt = now - last_sample_time_;
  if (dt < sample_interval_) return false;
  last_sample_time_ = now;
  newest_x_ += dt;
  return true;
}

// The point must go in first, since it may overwrite the oldest one and so change min_x. With
// three points at 0, 100, 200 and a new one at 300, a capacity of 3 leaves 300, 100, 200, which
// become 200, 0, 100.
void TimeBasedGraphWidget::StorePendingPoint() {
  AddPoint({static_cast<float>(newest_x_), pending_});
  // The marker makes the next value start a new average instead of blending with the point just
  // stored.
  pending_ = kNoValue;
  // x counts from the oldest stored point again.
  const float oldest = bounds_.min_x;
  float newest = 0.0f;
  for (Vector2& point : points_) {
    point.x -= oldest;
    newest = std::max(newest, point.x);
  }
  // The next interval is added to this, so it has to move to the new origin along with the points.
  newest_x_ = points_.empty() ? 0.0 : static_cast<double>(newest);
  bounds_.max_x -= oldest;
  bounds_.min_x = 0.0f;
}

void TimeBasedGraphWidget::AddValue(float value) {
  if (TakeValue(value)) StorePendingPoint();
}

// The y bounds are the range given by SetYRange. The inherited version would empty them, because
// the automatic y range is on by default.
void TimeBasedGraphWithAxesWidget::ResetBounds() {
  bounds_.ResetX();
}

int32_t TimeBasedGraphWithAxesWidget::RecomputeBounds() {
  ResetBounds();
  for (const Vector2& point : points_) {
    bounds_.min_x = std::min(bounds_.min_x, point.x);
    bounds_.max_x = std::max(bounds_.max_x, point.x);
  }
  return static_cast<int32_t>(points_.size());
}

void TimeBasedGraphWithAxesWidget::AddValue(float value) {
  if (!TakeValue(value)) return;
  // Cleared only when a point is due, so the flags describe the last stored point, not the last
  // value passed in.
  below_range_ = false;
  above_range_ = false;
  float pending = GetPendingValue();
  // NaN is not in range either: it is held at the bottom.
  if (!(pending >= bounds_.min_y)) {
    pending = bounds_.min_y;
    below_range_ = true;
  }
  if (pending > bounds_.max_y) {
    pending = bounds_.max_y;
    above_range_ = true;
  }
  // Clamping before the store keeps the point from widening the fixed y bounds. In a range of
  // -1..1 a value of 1.7 is stored as 1 and sets above_range_.
  SetPending(pending);
  StorePendingPoint();
}

// Points already stored keep their y; when drawn they are held inside the new range.
void TimeBasedGraphWithAxesWidget::SetYRange(float minimum, float maximum) {
  bounds_.min_y = minimum;
  bounds_.max_y = maximum;
}

void TimeBasedGraphWithAxesWidget::SetLabels(std::string top, std::string bottom) {
  top_label_ = std::move(top);
  bottom_label_ = std::move(bottom);
}

void TimeBasedGraphWithAxesWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  // The descriptors register "Normal" only, so a disabled graph draws that row too.
  DrawStyledFrame(*context, r, *style, 0, PackWidgetColour(context->colour), kTimeGraphFrameParts);
  context->EndPrimitive();
  const FontProperties& properties = GetFontProperties();
  const float fs =
      properties.font != nullptr ? properties.font->GetNativeHeight() : kDefaultLabelHeight;
  // One label line is reserved above and one below. With a label height of 12, a frame 100 high
  // leaves a plot of 70, starting 15 below the frame's top.
  const WidgetRect plot{r.x + kPlotInset, r.y + fs + kPlotInset, r.width - 2.0f * kPlotInset,
                        r.height - 2.0f * kPlotInset - 2.0f * fs};
  const WidgetRect& rect = GetScreenRect();
  const uint32_t text_colour = properties.style.color;
  DrawLabel(*context, top_label_, above_range_ ? kOutOfRangeColour : text_colour,
            static_cast<float>(SaturatingCast<int32_t>(rect.x)),
            static_cast<float>(SaturatingCast<int32_t>(rect.y)));
  DrawLabel(*context, bottom_label_, below_range_ ? kOutOfRangeColour : text_colour,
            static_cast<float>(SaturatingCast<int32_t>(rect.x)),
            static_cast<float>(SaturatingCast<int32_t>(rect.y + rect.height - fs)));
  if (bounds_.min_y < 0.0f) DrawZeroLine(plot, *context);
  DrawYAxis(plot, *context);
  DrawPlot(plot, *context);
  context->EndPrimitive();
  context->FlushIfPending();
}

void TimeBasedGraphWithAxesWidget::DrawZeroLine(const WidgetRect& plot,
                                                WidgetDrawContext& context) {
  // The quotient is the share of the range below zero: for -1..3 it is 0.25, so the line lies a
  // quarter of the height above the bottom.
  const float y0 =
      plot.y + plot.height - bounds_.min_y / (bounds_.min_y - bounds_.max_y) * plot.height;
  DrawGraphLine(context, {plot.x - 1.0f, y0}, {plot.x + plot.width + 1.0f, y0}, kAxisColour, 1.0f);
}

void TimeBasedGraphWithAxesWidget::DrawYAxis(const WidgetRect& plot, WidgetDrawContext& context) {
  const uint32_t colour = below_range_ || above_range_ ? kOutOfRangeColour : kAxisColour;
  DrawGraphLine(context, {plot.x - 1.0f, plot.y - 1.0f},
                {plot.x - 1.0f, plot.y + plot.height + 1.0f}, colour, 1.0f);
}

void TimeBasedGraphWithAxesWidget::DrawLabel(WidgetDrawContext& context, const std::string& text,
                                             uint32_t colour, float x, float y) {
  const FontProperties& properties = GetFontProperties();
  // Without a font no label is drawn, though Draw still reserves kDefaultLabelHeight for it.
  if (text.empty() || properties.font == nullptr) return;
  const bool clipped = IsClippingChildren();
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginTextPrimitive(properties, clipped ? 2 : 0, clipped ? &GetScreenRect() : nullptr,
                             identity);
  context.DrawTextVariant(properties, {x, y}, properties.font->GetNativeHeight(), text.c_str(),
                          static_cast<int32_t>(text.size()), colour, 0.0f);
  context.EndTextPrimitive(properties);
}

}  // namespace tsr
