#pragma once
// BasicGraphWidget: a series of (x, y) points plotted as a line inside the style's nine-part
// frame, scaled so that the points' bounding box fills the plot (the frame inset by 3 pixels).
// The segments are cut at the plot's top and bottom edges. The graph family feeds, bounds and
// plots its points through the virtual operations below; their owner calls them (the script
// classes have no natives).
//
//   graph->AddPoint({0.0f, 1.0f});
//   graph->AddPoint({1.0f, 3.0f});  // the bounds grow to x 0..1, y 1..3

#include <cstdint>
#include <vector>

#include "widgets/library/graphs/graph_plot.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class BasicGraphWidget : public UIWidget {
  TSR_TYPED_ITEM(BasicGraphWidget, UIWidget);

 public:
  static constexpr const char* kStateNames[] = {"Normal", nullptr};
  static constexpr const char* kPartNames[] = {"LeftTop",     "Top",    "RightTop",   "Right",
                                               "RightBottom", "Bottom", "LeftBottom", "Left",
                                               "Center",      nullptr};
  // The plot sits this far inside the frame, in pixels.
  static constexpr float kPlotInset = 3.0f;
  static constexpr float kLineWidth = 2.0f;

  void LoadFromSource(BaseContainer* source) override;
  bool IsFocusableByDefault() const override { return true; }
  void Draw(WidgetDrawContext* context) override;

  // Appends the point and widens the bounds by it.
  virtual void AddPoint(const Vector2& point);
  // Draws the points into the plot rectangle.
  virtual void DrawPlot(const WidgetRect& plot, WidgetDrawContext& context);
  virtual void ResetBounds();
  // ResetBounds, then the bounds of every stored point; the point count.
  virtual int32_t RecomputeBounds();

  const std::vector<Vector2>& GetPoints() const { return points_; }
  const GraphBounds& GetBounds() const { return bounds_; }
  uint32_t GetColour() const { return colour_; }
  void SetColour(uint32_t colour) { colour_ = colour; }
  bool IsTransposed() const { return transposed_; }
  void SetTransposed(bool transposed) { transposed_ = transposed; }

 protected:
  // The line through the points in order, each segment cut at the plot's top and bottom; the
  // renderer's scissor is the plot meanwhile.
  void PlotClippedPolyline(WidgetDrawContext& context, const WidgetRect& plot);
  // One two-point line of the graph's width and colour.
  void DrawSegment(WidgetDrawContext& context, const Vector2& from, const Vector2& to) const;

  std::vector<Vector2> points_;
  GraphBounds bounds_;

 private:
  uint32_t colour_ = 0xFF000000u;
  bool transposed_ = false;
};

class BasicGraphWidgetClass : public WidgetClassOf<BasicGraphWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(BasicGraphWidgetClass, UIWidgetClass);

 public:
  BasicGraphWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Hidden"; }

  inline static uint32_t colour_index = BaseClass::kNotFound;
};

// The line colour a source gives: "graph color" packed as 0xAARRGGBB, each channel rounded.
uint32_t LoadGraphColour(BaseContainer* source);

}  // namespace tsr
