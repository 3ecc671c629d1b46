// The graph family: bounds and the ring buffer, the cut at the plot's edges, sampling on a
// clock, and the axes graph's range.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/kind_registrations.h"
#include "widgets/library/graphs/basic_graph_widget.h"
#include "widgets/library/graphs/graph_plot.h"
#include "widgets/library/graphs/ring_buffer_graph_widget.h"
#include "widgets/library/graphs/time_based_graph_widgets.h"
#include "widgets/library/library_ui.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

// The tolerance is per axis and absorbs float rounding. A NaN coordinate fails the test, as no
// comparison with it is true.
bool Near(const Vector2& a, const Vector2& b) {
  return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f;
}

// The graphs draw with a style whose pieces have no image: only the lines reach the renderer.
class GraphDraw {
 public:
  // The draw state is reset here and again in the destructor, so that nothing carries over from
  // one drawing to the next. The context keeps the address of the renderer member, so a GraphDraw
  // must not be copied or moved.
  GraphDraw() : style_(new WidgetStyle(1, 9)) {
    RefPtr<ImageSet> empty(new ImageSet());
    style_->SetImageSet(empty.Get());
    ResetWidgetDrawState();
    context.renderer = &renderer;
  }
  ~GraphDraw() { ResetWidgetDrawState(); }
  // Style and rectangle are set before drawing, as the plot's place depends on them. EndPrimitive
  // closes the primitive still open in the context before a test reads the recorded vertices.
  void Draw(BasicGraphWidget& graph, const WidgetRect& rect) {
    graph.SetStyle(style_.Get());
    graph.SetScreenRect(rect);
    graph.Draw(&context);
    context.EndPrimitive();
  }
  // The middle of each drawn line: its vertices, `per_line` at a time, averaged.
  std::vector<Vector2> LineMiddles(size_t lines) const {
    std::vector<Vector2> middles;
    // Gives an empty list when no lines are asked for or the vertices do not divide evenly, so
    // callers check the size before they index. With nothing drawn at all the division is even;
    // the middles are then 0 / 0, which Near rejects.
    if (lines == 0 || renderer.drawn.size() % lines != 0) return middles;
    // Assumes that all lines have equally many vertices and were recorded one after another: with
    // 12 vertices for 2 lines, the first owns 0 to 5 and the second 6 to 11.
    const size_t per_line = renderer.drawn.size() / lines;
    for (size_t l = 0; l < lines; ++l) {
      Vector2 sum{0.0f, 0.0f};
      for (size_t k = 0; k < per_line; ++k) {
        sum.x += renderer.drawn[l * per_line + k].x;
        sum.y += renderer.drawn[l * per_line + k].y;
      }
      middles.push_back(
          {sum.x / static_cast<float>(per_line), sum.y / static_cast<float>(per_line)});
    }
    return middles;
  }

  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;

 private:
  RefPtr<WidgetStyle> style_;
};

TEST(GraphWidgetsTest, ARingOfThreeKeepsTheNewestAndPlotsThemOldestFirst) {
  RefPtr<RingBufferGraphWidget> graph(new RingBufferGraphWidget());
  graph->SetCapacity(3);
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) graph->AddPoint({x, x});
  const std::vector<Vector2>& points = graph->GetPoints();
  ASSERT_EQ(points.size(), 3u);
  // The first three points fill the slots as 1, 2, 3; the fourth overwrites slot 0, giving 4, 2,
  // 3. The head moves to 1, the slot of the oldest point, and GetPoints returns storage order, not
  // age order.
  EXPECT_EQ(points[0].x, 4.0f);
  EXPECT_EQ(points[1].x, 2.0f);
  EXPECT_EQ(points[2].x, 3.0f);
  EXPECT_EQ(graph->GetHead(), 1);
  // The bounds forget the point that was overwritten: the minimum is 2 and no longer 1.
  EXPECT_EQ(graph->GetBounds().min_x, 2.0f);
  EXPECT_EQ(graph->GetBounds().max_x, 4.0f);

  // Plot (3, 3, 94, 94): 2 -> 3 -> 4 runs from the bottom left to the top right.
  GraphDraw draw;
  draw.Draw(*graph, {0.0f, 0.0f, 100.0f, 100.0f});
  const std::vector<Vector2> middles = draw.LineMiddles(2);
  ASSERT_EQ(middles.size(), 2u);
  // The range 2 to 4 fills the plot, so the line from 2 to 3 covers the first half of the width
  // and its middle lies at a quarter. Screen y grows downwards, which turns a quarter of the
  // height from the bottom into three quarters from the top.
  EXPECT_TRUE(Near(middles[0], {3.0f + 94.0f * 0.25f, 3.0f + 94.0f * 0.75f}));
  EXPECT_TRUE(Near(middles[1], {3.0f + 94.0f * 0.75f, 3.0f + 94.0f * 0.25f}));
}

TEST(GraphWidgetsTest, SegmentsAreCutAtTheTopAndBottomOnlyAndSideExitsDropped) {
  const WidgetRect plot{0.0f, 0.0f, 100.0f, 100.0f};
  struct Case {
    const char* what;
    Vector2 a, b;
    bool drawn;
    Vector2 from, to;
  };
  // Top and bottom exits are cut at y = 0 and y = 100. A line with an end beyond the left or right
  // edge is dropped whole: (50, 50) to (150, 60) is not shortened to x = 100.
  const Case cases[] = {
      {"inside", {10, 10}, {90, 90}, true, {10, 10}, {90, 90}},
      {"leaves through the top", {50, 50}, {50, -50}, true, {50, 50}, {50, 0}},
      {"enters through the bottom", {50, 150}, {50, 50}, true, {50, 100}, {50, 50}},
      {"crosses both edges", {50, -50}, {50, 150}, true, {50, 0}, {50, 100}},
      {"leaves through a side", {50, 50}, {150, 60}, false, {}, {}},
      {"enters through a side", {-50, 40}, {50, 50}, false, {}, {}},
      {"passes beside", {150, -50}, {150, 150}, false, {}, {}},
      {"above the plot", {10, -20}, {90, -10}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector2 from{-1, -1};
    Vector2 to{-1, -1};
    ASSERT_EQ(ClipSegmentToPlotBand(plot, c.a, c.b, from, to), c.drawn);
    // The end points count only for a segment that is drawn; the dropped cases give none to
    // compare.
    if (!c.drawn) continue;
    EXPECT_TRUE(Near(from, c.from));
    EXPECT_TRUE(Near(to, c.to));
  }
  // An empty x range plots at the middle; an empty y range at mid height.
  GraphBounds flat;
  // A single point makes minimum and maximum equal on both axes, so there is no range to scale by
  // and the point goes to the middle, (50, 50) in a plot of 100 by 100.
  flat.Widen({5.0f, 2.0f});
  EXPECT_TRUE(Near(GraphScreenPoint(plot, flat, false, {5.0f, 2.0f}), {50.0f, 50.0f}));
}

double g_now = 0.0;
// A plain function, so that its address can serve as the graph's clock. The time is a global that
// outlives each test, so a test sets it before it adds values.
double TestClock() {
  return g_now;
}

TEST(GraphWidgetsTest, AValueIsStoredOncePerIntervalAveragedFromZero) {
  RefPtr<TimeBasedGraphWidget> graph(new TimeBasedGraphWidget());
  graph->SetClock(&TestClock);
  graph->SetAveraging(true);
  g_now = 0.0;
  graph->AddValue(4.0f);  // (0 + 4) / 2
  g_now = 50.0;
  graph->AddValue(6.0f);  // (2 + 6) / 2
  // Neither the value at 0 nor the one at 50 completes the interval; both only go into the pending
  // average, which the value at 100 then stores.
  EXPECT_TRUE(graph->GetPoints().empty());
  EXPECT_EQ(graph->GetPendingValue(), 4.0f);
  g_now = 100.0;
  graph->AddValue(8.0f);  // (4 + 8) / 2
  ASSERT_EQ(graph->GetPoints().size(), 1u);
  EXPECT_EQ(graph->GetPoints()[0].x, 0.0f);
  EXPECT_EQ(graph->GetPoints()[0].y, 6.0f);
  // Storing empties the pending value, so the next average starts from zero again.
  EXPECT_EQ(graph->GetPendingValue(), TimeBasedGraphWidget::kNoValue);
  // x counts from the oldest point: the next one lies one interval after it.
  g_now = 250.0;
  graph->AddValue(1.0f);
  ASSERT_EQ(graph->GetPoints().size(), 2u);
  // The oldest point was stored at 100 and sits at x = 0, so one stored at 250 gets 250 - 100 =
  // 150.
  EXPECT_EQ(graph->GetPoints()[1].x, 150.0f);
  EXPECT_EQ(graph->GetNewestX(), 150.0);
}

TEST(GraphWidgetsTest, TheAxesGraphHoldsValuesInItsRangeAndMarksTheEndInOrange) {
  std::vector<std::string> font_calls;
  test::RecordingFont font(&font_calls, 10.0f);
  RefPtr<TimeBasedGraphWithAxesWidget> graph(new TimeBasedGraphWithAxesWidget());
  graph->SetClock(&TestClock);
  graph->SetYRange(-1.0f, 1.0f);
  graph->SetLabels("top", "bottom");
  graph->GetFontProperties().SetFont(&font);
  g_now = 100.0;
  graph->AddValue(5.0f);
  ASSERT_EQ(graph->GetPoints().size(), 1u);
  // The value 5 is cut to the top of the range -1 to 1 before it is stored; the flag keeps the
  // fact that it was too high, which the stored 1 alone could not tell.
  EXPECT_EQ(graph->GetPoints()[0].y, 1.0f);
  EXPECT_TRUE(graph->IsAboveRange());

  GraphDraw draw;
  draw.Draw(*graph, {0.0f, 0.0f, 100.0f, 100.0f});
  const uint32_t white = graph->GetFontProperties().style.color;
  // The font records one colour per label drawn: the label at the exceeded end is orange, the
  // other keeps the font's own colour.
  EXPECT_EQ(font.colours, (std::vector<uint32_t>{0xFFFFCC00u, white}));
  // The zero line (white), then the y axis (orange): one point draws no plot line.
  EXPECT_FALSE(draw.renderer.drawn.empty());
  if (!draw.renderer.drawn.empty()) {
    EXPECT_EQ(draw.renderer.drawn.front().color, 0xFFFFFFFFu);
    EXPECT_EQ(draw.renderer.drawn.back().color, 0xFFFFCC00u);
  }

  g_now = 200.0;
  graph->AddValue(0.0f);
  // The flag follows the newest value, so one value inside the range clears it although the cut
  // point is still in the graph.
  EXPECT_FALSE(graph->IsAboveRange());
  EXPECT_EQ(graph->GetPoints()[1].y, 0.0f);
  GraphDraw again;
  // Both drawings write to the same font, so the colours of the first are cleared; the renderer is
  // new with the second GraphDraw.
  font.colours.clear();
  again.Draw(*graph, {0.0f, 0.0f, 100.0f, 100.0f});
  EXPECT_EQ(font.colours, (std::vector<uint32_t>{white, white}));
}

TEST(GraphWidgetsTest, TheFamilyRegistersAtItsDepthsAndLoadsItsColour) {
  test::LibraryUi ui;
  const std::map<std::string, uint32_t> orders =
      test::WidgetManagerOrders({"BasicGraphWidgetClass", "RingBufferGraphWidgetClass",
                                 "TimeBasedGraphWidgetClass", "TimeBasedGraphWithAxesWidgetClass"});
  // Orders rise by one with each step of derivation, so a base class registers before the classes
  // built on it.
  EXPECT_EQ(orders, (std::map<std::string, uint32_t>{{"BasicGraphWidgetClass", 5},
                                                     {"RingBufferGraphWidgetClass", 6},
                                                     {"TimeBasedGraphWidgetClass", 7},
                                                     {"TimeBasedGraphWithAxesWidgetClass", 8}}));
  BaseClass* basic = ui.FindClass("BasicGraphWidgetClass");
  BaseClass* axes = ui.FindClass("TimeBasedGraphWithAxesWidgetClass");
  ASSERT_NE(basic, nullptr);
  ASSERT_NE(axes, nullptr);
  // Equal counts show that the axes kind adds no variables to the basic graph's, and the basic
  // class's colour index is used on the axes container below.
  EXPECT_EQ(axes->GetVariableCount(), basic->GetVariableCount());
  RefPtr<BaseContainer> source = axes->CreateContainer(ResourceName());
  RefPtr<TimeBasedGraphWithAxesWidget> graph = ui.Make<TimeBasedGraphWithAxesWidget>();
  ASSERT_NE(graph.Get(), nullptr);
  graph->LoadFromSource(source.Get());
  EXPECT_EQ(graph->GetColour(), 0x00FF0000u);  // "1 0 0 0": red with alpha 0
  source->SetValueFromText(BasicGraphWidgetClass::colour_index, "0 0.5 1 1");
  graph->LoadFromSource(source.Get());
  // The text lists red, green, blue, alpha, while the packed value has alpha on top: 0, 0.5, 1, 1
  // gives FF, 00, 80, FF, with 0.5 * 255 = 127.5 rounded up to 0x80.
  EXPECT_EQ(graph->GetColour(), 0xFF0080FFu);
}

}  // namespace
}  // namespace tsr
