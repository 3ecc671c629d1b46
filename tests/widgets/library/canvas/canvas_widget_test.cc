// The canvas: the script's coordinate conversions and command arrays drawn through a recording
// renderer: malformed and unknown commands skipped, composites nesting and cycling, dropped arrays.

#include "widgets/library/canvas/canvas_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "support/process/capture_log.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/library/canvas/canvas_script.h"
#include "widgets/library/canvas/canvas_widget_old.h"
#include "widgets/library/library_ui.h"

namespace tsr {
namespace {

// Counts occurrences, overlapping ones included, since the search resumes one character after each
// match: "aa" occurs twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(CanvasWidgetTest, ScriptUnitsConvertToPixelsAndZoomKeepsItsPoint) {
  RefPtr<CanvasWidget> canvas(new CanvasWidget());
  canvas->SetScreenRect({0.0f, 0.0f, 500.0f, 100.0f});
  canvas->SetSizeInUnits({1000.0f, 10.0f});
  canvas->SetZoom(2.0f);
  canvas->SetOffsetPx({10.0f, 0.0f});
  // One scale, taken from the widths, serves both axes: 500 pixels / 1000 units * zoom 2 = 1 pixel
  // per unit. So x is 100 - 10 = 90 and y is 1; a scale from the heights would have given 20.
  const Vector2 pixel = canvas->PosToPixels({100.0f, 1.0f});
  EXPECT_EQ(pixel.x, 90.0f);
  EXPECT_EQ(pixel.y, 1.0f);

  canvas->SetScreenRect({0.0f, 0.0f, 1000.0f, 100.0f});
  canvas->SetSizeInUnits({1000.0f, 1000.0f});
  canvas->SetZoom(1.0f);
  canvas->SetOffsetPx({0.0f, 0.0f});
  const Vector2 before = canvas->PosToPixels({50.0f, 0.0f});
  // At one pixel per unit the point sits at pixel 50. Zoom 2 would move it to 100, so the offset
  // must become 50 to hold it in place.
  canvas->ZoomAt({50.0f, 0.0f}, 2.0f);
  EXPECT_EQ(canvas->GetOffsetPx().x, 50.0f);
  EXPECT_EQ(canvas->PosToPixels({50.0f, 0.0f}).x, before.x);
}

TEST(CanvasWidgetTest, AZeroOrNanUnitExtentLoadsAsOneByOne) {
  test::LibraryUi ui;
  BaseClass* descriptor = ui.FindClass("CanvasWidgetClass");
  ASSERT_NE(descriptor, nullptr);
  RefPtr<BaseContainer> source = descriptor->CreateContainer(ResourceName());
  EXPECT_EQ(source->GetInt(WidgetClass::clipping_index), 2);
  RefPtr<CanvasWidget> canvas = ui.Make<CanvasWidget>();
  // One unusable extent replaces both, as "0 5" loads as 1 by 1 and not 1 by 5. A negative extent
  // is kept.
  const struct {
    const char* text;
    Vector2 loaded;
  } cases[] = {{"0 5", {1, 1}}, {"nan 5", {1, 1}}, {"-2 5", {-2, 5}}, {"3 4", {3, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    source->SetValueFromText(CanvasWidgetBaseClass::size_in_units_index, c.text);
    canvas->LoadFromSource(source.Get());
    EXPECT_EQ(canvas->GetSizeInUnits().x, c.loaded.x);
    EXPECT_EQ(canvas->GetSizeInUnits().y, c.loaded.y);
  }
}

// A canvas drawn through a recording renderer.
class CanvasDrawTest : public testing::Test {
 protected:
  // The draw state is shared outside the fixture, so it is reset before and after each test to
  // keep one test's state out of the next. The canvas corner at 10, 20 is not the origin, which
  // makes a missing translation visible in the vertices.
  CanvasDrawTest() : canvas_(ui_.Make<CanvasWidget>()) {
    ResetWidgetDrawState();
    context_.renderer = &renderer_;
    canvas_->SetScreenRect({10.0f, 20.0f, 200.0f, 100.0f});
  }
  ~CanvasDrawTest() override { ResetWidgetDrawState(); }
  // One frame; what it logged.
  std::string Frame() {
    // The recorder accumulates vertices, so clearing it here makes the counts belong to one frame.
    renderer_.drawn.clear();
    return test::CaptureLog([&] { canvas_->Draw(&context_); });
  }

  // Declared first because the canvas is made from it; members are destroyed in reverse order, so
  // the canvas goes before the script and the UI.
  test::LibraryUi ui_;
  test::CanvasScript script_;
  RefPtr<CanvasWidget> canvas_;
  test::RecordingWidgetRenderer renderer_;
  WidgetDrawContext context_;
};

TEST_F(CanvasDrawTest, AnOddLineLogsEachFrameAndTheNextCommandIsStillDrawn) {
  // Five floats make two points and a stray x, which refuses the whole line.
  RefPtr<ManagedInstance> bad = script_.Line({0, 0, 10, 10, 5}, 0xFFFF0000u, 2.0f);
  RefPtr<ManagedInstance> good = script_.Polygon({0, 0, 10, 0, 10, 10}, 0xFF00FF00u);
  RefPtr<ManagedInstance> commands = script_.Commands({bad.Get(), nullptr, good.Get()});
  canvas_->SetDrawCommands(commands.Get());
  // The second frame shows that the message is repeated, not logged once per command.
  for (int frame = 0; frame < 2; ++frame) {
    const std::string log = Frame();
    EXPECT_EQ(Count(log, "Line must be an array of Vector2 - even number of floats"), 1) << log;
    // Only the polygon's green triangle, placed at the canvas's corner.
    ASSERT_EQ(renderer_.drawn.size(), 3u);
    for (const WidgetVertex& v : renderer_.drawn) EXPECT_EQ(v.color, 0xFF00FF00u);
    // The polygon's first point is 0, 0, so it lands exactly on the canvas's corner.
    EXPECT_EQ(renderer_.drawn[0].x, 10.0f);
    EXPECT_EQ(renderer_.drawn[0].y, 20.0f);
  }
  // The canvas holds no count on the array: once the script drops it nothing is drawn.
  commands.Release();
  // Releasing the last reference makes the getter return null, so the canvas is left without a
  // dangling pointer.
  EXPECT_EQ(canvas_->GetDrawCommands(), nullptr);
  EXPECT_EQ(Frame(), "");
  EXPECT_TRUE(renderer_.drawn.empty());
}

// Each row is drawn on its own. The row with four indices has six points, so all its indices are
// in range and only their number is wrong. Three points allow indices 0 to 2, which makes 3 the
// first value past the end.
TEST_F(CanvasDrawTest, MalformedMeshesAreRefusedAndLogged) {
  const struct {
    const char* what;
    std::vector<float> vertices;
    std::vector<int32_t> indices;
    const char* logged;  // null: drawn
  } cases[] = {
      {"a triangle", {0, 0, 10, 0, 0, 10}, {0, 1, 2}, nullptr},
      {"four indices",
       {0, 0, 10, 0, 0, 10, 5, 5, 6, 6, 7, 7},
       {0, 1, 2, 3},
       "TriMesh indices must be divisible by 3 to form a triangle list"},
      {"odd vertices",
       {0, 0, 10, 0, 0},
       {0, 1, 2},
       "TriMesh vertices must be an array of Vector2 - even number of floats"},
      {"an index past the points", {0, 0, 10, 0, 0, 10}, {0, 1, 3}, "out of range"},
      {"a negative index", {0, 0, 10, 0, 0, 10}, {0, -1, 2}, "out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<ManagedInstance> mesh = script_.Mesh(c.vertices, c.indices, 0xFFFFFFFFu);
    RefPtr<ManagedInstance> commands = script_.Commands({mesh.Get()});
    // The canvas does not keep the array alive, so commands must stay in scope until the frame has
    // been drawn.
    canvas_->SetDrawCommands(commands.Get());
    const std::string log = Frame();
    if (c.logged == nullptr) {
      EXPECT_EQ(log, "");
      // One valid triangle reaches the renderer as three vertices; a refused mesh must add none,
      // not even its valid corners.
      EXPECT_EQ(renderer_.drawn.size(), 3u);
    } else {
      EXPECT_EQ(Count(log, c.logged), 1) << log;
      EXPECT_TRUE(renderer_.drawn.empty());
    }
  }
}

// Draws one tree twice, first without a cycle and then with one. The triangle lies two composites
// down, so its three vertices show that nesting is followed, and the same count in the second
// frame shows that the cycle does not draw it again.
TEST_F(CanvasDrawTest, CompositesNestAndACycleOrAnUnknownClassIsLoggedNotFollowed) {
  RefPtr<ManagedInstance> triangle = script_.Polygon({0, 0, 10, 0, 10, 10}, 0xFF00FF00u);
  RefPtr<ManagedInstance> inner = script_.Composite({triangle.Get()});
  // The array inside the composite holds the partial command after the temporary reference is
  // gone.
  RefPtr<ManagedInstance> outer = script_.Composite({inner.Get(), script_.Partial().Get()});
  RefPtr<ManagedInstance> commands = script_.Commands({outer.Get(), script_.Unknown().Get()});
  canvas_->SetDrawCommands(commands.Get());
  // The image command lacking members is skipped without a word.
  std::string log = Frame();
  EXPECT_EQ(Count(log, "CanvasWidget: Unknown draw command DrawCommand"), 1) << log;
  // A single line in the whole log means that only the unknown class was reported.
  EXPECT_EQ(Count(log, "\n"), 1) << log;
  EXPECT_EQ(renderer_.drawn.size(), 3u);

  // The inner composite now contains the outer one: the cycle is cut where it closes.
  Instance* inner_list = test::CanvasScript::ObjectOf(inner.Get(), "m_Commands");
  // The inner list now holds the triangle and then the outer composite, so the triangle is drawn
  // before the walk meets the cycle.
  test::CanvasScript::Append(static_cast<ManagedInstance*>(inner_list), outer.Get());
  log = Frame();
  EXPECT_EQ(Count(log, "contains itself"), 1) << log;
  EXPECT_EQ(renderer_.drawn.size(), 3u);
  // Break the cycle so that the objects can go.
  StrongRefArray::Clear(test::CanvasScript::Array(inner_list)->Elements<StrongInstancePointer>(),
                        false);
}

TEST_F(CanvasDrawTest, CompositesNestAtMostThirtyTwoDeep) {
  RefPtr<ManagedInstance> triangle = script_.Polygon({0, 0, 10, 0, 10, 10}, 0xFF00FF00u);
  RefPtr<ManagedInstance> nested = triangle;
  // Each turn wraps the previous result. Reassigning nested drops the local reference, but the new
  // composite's array already holds the old one.
  for (int depth = 0; depth < 32; ++depth) nested = script_.Composite({nested.Get()});
  RefPtr<ManagedInstance> commands = script_.Commands({nested.Get()});
  canvas_->SetDrawCommands(commands.Get());
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(renderer_.drawn.size(), 3u);
  // One more wrapper makes 33 levels. The triangle sits at the bottom, beyond the limit, so
  // nothing is drawn and the message appears once.
  nested = script_.Composite({nested.Get()});
  commands = script_.Commands({nested.Get()});
  canvas_->SetDrawCommands(commands.Get());
  EXPECT_EQ(Count(Frame(), "nest deeper than 32"), 1);
  EXPECT_TRUE(renderer_.drawn.empty());
}

// The older canvas takes its lines from native calls instead of script commands. This test has no
// fixture, so it sets up the renderer and resets the shared draw state itself.
TEST(CanvasWidgetOldTest, DrawsItsLinesAtItsCornerAndNothingWhenEmpty) {
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  ResetWidgetDrawState();
  context.renderer = &renderer;
  RefPtr<CanvasWidgetOld> canvas(new CanvasWidgetOld());
  canvas->SetScreenRect({5.0f, 7.0f, 100.0f, 100.0f});
  canvas->Draw(&context);
  // The recorder's calls are checked here, not only its vertices, so an empty canvas must not
  // touch the renderer at all.
  EXPECT_TRUE(renderer.calls.empty());
  canvas->AddLine({0.0f, 0.0f}, {10.0f, 0.0f}, 0xFF123456u, 2.0f);
  canvas->Draw(&context);
  context.EndPrimitive();
  // Six vertices are two triangles, the quad that gives the line its width.
  ASSERT_EQ(renderer.drawn.size(), 6u);
  float min_x = 1e9f;
  for (const WidgetVertex& v : renderer.drawn) {
    EXPECT_EQ(v.color, 0xFF123456u);
    min_x = std::min(min_x, v.x);
  }
  // The line starts at local x 0, which is 5 on screen; the tolerance leaves room for the
  // thickness of 2 to reach past the end point.
  EXPECT_NEAR(min_x, 5.0f, 1.5f);
  ResetWidgetDrawState();
}

}  // namespace
}  // namespace tsr
