#pragma once
// RingBufferGraphWidget: the basic graph with an optional limit on its points. Once the limit
// is reached each new point overwrites the oldest, so the graph shows a sliding window of the
// newest points, drawn oldest first as one joined line, with y held inside the bounds and
// nothing cut at the plot's edges.
//
//   graph->SetCapacity(3);
//   for (float x : {1, 2, 3, 4}) graph->AddPoint({x, x});  // holds 4, 2, 3; head 1

#include <cstddef>
#include <cstdint>
#include <vector>

#include "widgets/library/graphs/basic_graph_widget.h"

namespace tsr {

class RingBufferGraphWidget : public BasicGraphWidget {
  TSR_TYPED_ITEM(RingBufferGraphWidget, BasicGraphWidget);

 public:
  void AddPoint(const Vector2& point) override;
  void DrawPlot(const WidgetRect& plot, WidgetDrawContext& context) override;

  // 0 keeps every point. Points already stored stay until overwritten.
  void SetCapacity(int32_t capacity) { capacity_ = capacity > 0 ? capacity : 0; }
  int32_t GetCapacity() const { return capacity_; }
  // The index of the oldest point once the buffer is full.
  int32_t GetHead() const { return head_; }

 private:
  // Points of one draw call: its vertices stay well inside the draw context's batch.
  static constexpr size_t kPiecePoints = 300;

  int32_t capacity_ = 0;
  int32_t head_ = 0;
  // The screen points of the last plot, kept to spare an allocation a frame.
  std::vector<Vector2> screen_;
};

class RingBufferGraphWidgetClass
    : public WidgetClassOf<RingBufferGraphWidget, BasicGraphWidgetClass> {
  TSR_TYPED_ITEM(RingBufferGraphWidgetClass, BasicGraphWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;
};

}  // namespace tsr
