#pragma once
// Graphs of a value over time on the ring buffer graph. TimeBasedGraphWidget takes values at
// any rate, optionally averaging each with the pending one, and stores at most one point per
// sample interval, its x the milliseconds since the oldest stored point.
// TimeBasedGraphWithAxesWidget holds values inside a fixed y range (a value outside is held at
// the range's end and turns the y axis and that end's label orange) and draws a zero line, a y
// axis and a label above and below the plot.
//
//   graph->SetCapacity(100);
//   graph->SetYRange(-1.0f, 1.0f);
//   graph->AddValue(frame_time);  // every frame; a point every 100 ms

#include <cstdint>
#include <string>

#include "widgets/library/graphs/ring_buffer_graph_widget.h"

namespace tsr {

class TimeBasedGraphWidget : public RingBufferGraphWidget {
  TSR_TYPED_ITEM(TimeBasedGraphWidget, RingBufferGraphWidget);

 public:
  // Milliseconds on the engine's clock; tests put their own in.
  using Clock = double (*)();
  static constexpr double kDefaultSampleInterval = 100.0;
  // The pending value when none waits.
  static constexpr float kNoValue = -3.4028235e38f;

  TimeBasedGraphWidget();

  // x bounds to empty; y bounds too with the automatic y range.
  void ResetBounds() override;
  int32_t RecomputeBounds() override;
  virtual void AddValue(float value);

  void SetClock(Clock clock) { clock_ = clock; }
  void SetSampleInterval(double milliseconds) { sample_interval_ = milliseconds; }
  void SetAveraging(bool averaging) { averaging_ = averaging; }
  void SetAutomaticYRange(bool automatic) { automatic_y_range_ = automatic; }
  float GetPendingValue() const { return pending_; }
  double GetNewestX() const { return newest_x_; }

 protected:
  // Steps 1 to 3 of a value: averaging, pending, and whether an interval has passed.
  bool TakeValue(float value);
  // A point of the pending value, then x counted from the oldest point again.
  void StorePendingPoint();
  void SetPending(float value) { pending_ = value; }

 private:
  Clock clock_;
  double sample_interval_ = kDefaultSampleInterval;
  double last_sample_time_ = 0.0;
  double newest_x_ = 0.0;
  float pending_ = 0.0f;
  bool averaging_ = false;
  bool automatic_y_range_ = true;
};

class TimeBasedGraphWithAxesWidget : public TimeBasedGraphWidget {
  TSR_TYPED_ITEM(TimeBasedGraphWithAxesWidget, TimeBasedGraphWidget);

 public:
  static constexpr uint32_t kOutOfRangeColour = 0xFFFFCC00u;
  static constexpr uint32_t kAxisColour = 0xFFFFFFFFu;
  // The label line height without a font.
  static constexpr float kDefaultLabelHeight = 12.0f;

  void Draw(WidgetDrawContext* context) override;
  // x bounds to empty only: the y range is the owner's.
  void ResetBounds() override;
  int32_t RecomputeBounds() override;
  void AddValue(float value) override;
  virtual void DrawZeroLine(const WidgetRect& plot, WidgetDrawContext& context);
  virtual void DrawYAxis(const WidgetRect& plot, WidgetDrawContext& context);
  virtual void DrawLabel(WidgetDrawContext& context, const std::string& text, uint32_t colour,
                         float x, float y);

  void SetYRange(float minimum, float maximum);
  void SetLabels(std::string top, std::string bottom);
  bool IsBelowRange() const { return below_range_; }
  bool IsAboveRange() const { return above_range_; }

 private:
  std::string bottom_label_;
  std::string top_label_;
  bool below_range_ = false;
  bool above_range_ = false;
};

class TimeBasedGraphWidgetClass
    : public WidgetClassOf<TimeBasedGraphWidget, RingBufferGraphWidgetClass> {
  TSR_TYPED_ITEM(TimeBasedGraphWidgetClass, RingBufferGraphWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;
};

class TimeBasedGraphWithAxesWidgetClass
    : public WidgetClassOf<TimeBasedGraphWithAxesWidget, TimeBasedGraphWidgetClass> {
  TSR_TYPED_ITEM(TimeBasedGraphWithAxesWidgetClass, TimeBasedGraphWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;
};

}  // namespace tsr
