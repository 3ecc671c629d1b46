// 10^4 canvas commands read from script objects (4-point lines 2 wide, hexagons, two-triangle
// meshes and short texts) drawn through the draw context, against the same shapes built into
// ImGui's ImDrawList with anti-aliasing on (lines and fills with their fringe). Our vertices go
// to a renderer that only counts; our text goes to a font that only counts its characters (a
// GPU font back end would add one quad each), where ImGui's AddText builds the glyph quads.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

#include "counting_widget_renderer.h"
#include "headless_imgui.h"
#include "platform/widget_font.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/font_properties.h"
#include "widgets/library/canvas/canvas_commands.h"
#include "widgets/library/canvas/canvas_script.h"

namespace tsr {
namespace {

constexpr int kCommands = 10000;
constexpr char kText[] = "score 123";

// The shapes of command i, in pixels.
struct Shape {
  int kind;  // 0 line, 1 polygon, 2 mesh, 3 text
  // Flat x, y pairs; empty for a text, which needs only the position below.
  std::vector<float> vertices;
  float x;
  float y;
};

// Depends on i alone, so both benchmarks draw the same shapes. Command 100 lands at x = 3700 %
// 1800 = 100 and y = 5300 % 1000 = 300, and its slot 0 makes it a line.
Shape ShapeOf(int i) {
  const float x = static_cast<float>((i * 37) % 1800);
  const float y = static_cast<float>((i * 53) % 1000);
  // Four lines, three polygons, two meshes and one text in every ten.
  const int slot = i % 10;
  // Slots 0 to 3 are lines, 4 to 6 polygons, 7 and 8 meshes, and 9 a text; command 27 has slot 7
  // and is a mesh.
  Shape shape{slot < 4 ? 0 : slot < 7 ? 1 : slot < 9 ? 2 : 3, {}, x, y};
  if (shape.kind == 0) {
    shape.vertices = {x, y, x + 20, y + 10, x + 40, y, x + 60, y + 15};
  } else if (shape.kind == 1) {
    // Corners lie 60 degrees apart on a circle of radius 12 around (x, y): k = 1 gives about (x +
    // 6, y + 10.4). Hexagons near 0 therefore cross the left or top edge of the clip rectangle.
    for (int k = 0; k < 6; ++k) {
      const float angle = 6.2831853f * static_cast<float>(k) / 6.0f;
      shape.vertices.push_back(x + 12.0f * std::cos(angle));
      shape.vertices.push_back(y + 12.0f * std::sin(angle));
    }
  } else if (shape.kind == 2) {
    // The corners run around a square of side 20, so triangles 0 1 2 and 0 2 3 cover it and meet
    // along the diagonal.
    shape.vertices = {x, y, x + 20, y, x + 20, y + 20, x, y + 20};
  }
  return shape;
}

// Takes the text calls and counts the characters drawn.
class CountingFont : public WidgetFont {
 public:
  CountingFont() : WidgetFont(16.0f) {}
  // Empty because the font is a local variable of the benchmark and has no heap memory to give
  // back.
  void Delete() override {}
  void BeginText(uint32_t, int32_t, const WidgetRect*, int32_t, float,
                 const WidgetTextStyle*) override {}
  void DrawText(uint32_t, float, float, const char*, int32_t length, uint32_t, float, float,
                float) override {
    characters += static_cast<uint64_t>(length);
  }
  void DrawTextWide(uint32_t, float, float, const char16_t*, int32_t length, uint32_t, float, float,
                    float) override {
    characters += static_cast<uint64_t>(length);
  }
  void EndText(uint32_t) override {}
  // A made-up measure that needs no glyphs: each character is as wide as the scale, so nine
  // characters at scale 1 measure 9 by 1.
  void MeasureText(const char*, int32_t length, WidgetTextSize& out, float scale,
                   const WidgetTextStyle*) override {
    out = {static_cast<float>(length) * scale, scale};
  }
  void MeasureTextWide(const char16_t*, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle*) override {
    out = {static_cast<float>(length) * scale, scale};
  }
  uint64_t characters = 0;
};

// The script objects are built before the loop, so the time covers reading and drawing them but
// not creating them.
void BM_CanvasCommands(benchmark::State& state) {
  test::CanvasScript script;
  RefPtr<ManagedInstance> commands = script.Commands({});
  for (int i = 0; i < kCommands; ++i) {
    const Shape shape = ShapeOf(i);
    RefPtr<ManagedInstance> command;
    if (shape.kind == 0) command = script.Line(shape.vertices, 0xFFFFFFFFu, 2.0f);
    if (shape.kind == 1) command = script.Polygon(shape.vertices, 0xFF40A0FFu);
    // The indices name corners, not floats, and split the square in the same way as the two
    // AddTriangleFilled calls below.
    if (shape.kind == 2) command = script.Mesh(shape.vertices, {0, 1, 2, 0, 2, 3}, 0xFF40FF40u);
    if (shape.kind == 3) command = script.Text(kText, shape.x, shape.y, 16.0f, 0xFFFFFFFFu);
    test::CanvasScript::Append(commands.Get(), command.Get());
  }
  CountingWidgetRenderer renderer;
  CountingFont font;
  FontProperties properties;
  properties.SetFont(&font);
  WidgetDrawContext context;
  context.renderer = &renderer;
  // The same 1920 by 1080 area as the ImGui side's clip rectangle.
  context.clip_rect = {0.0f, 0.0f, 1920.0f, 1080.0f};
  CanvasCommandDrawer drawer;
  for (auto _ : state) {
    drawer.DrawArray(commands.Get(), {&context, {0.0f, 0.0f}, {}, &properties});
    // Closes the primitive still open, so that a round's last vertices are charged to that round.
    context.EndPrimitive();
  }
  // The renderer counts over the whole run, so dividing by the iterations gives the vertices of
  // one frame.
  state.counters["vertices"] =
      static_cast<double>(renderer.vertex_count) / static_cast<double>(state.iterations());
  state.counters["characters"] =
      static_cast<double>(font.characters) / static_cast<double>(state.iterations());
  // Lets go of the font while it is still alive.
  properties.Release();
  ResetWidgetDrawState();
}
BENCHMARK(BM_CanvasCommands)->Unit(benchmark::kMicrosecond);

void BM_ImDrawListShapes(benchmark::State& state) {
  // Must come first and outlive the list, which uses this context's shared data and font atlas.
  bench::HeadlessImGui imgui(1920.0f, 1080.0f);
  std::vector<Shape> shapes;
  // Shapes are worked out ahead of the loop; only their conversion to ImVec2 is timed with the
  // drawing.
  for (int i = 0; i < kCommands; ++i) shapes.push_back(ShapeOf(i));
  ImDrawList list(ImGui::GetDrawListSharedData());
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  uint64_t vertices = 0;
  std::vector<ImVec2> points;
  for (auto _ : state) {
    // Empties the list but keeps its memory, so later rounds hardly allocate. It also resets the
    // flags and the clip and texture stacks, which is why the next three statements are repeated
    // in each round.
    list._ResetForNewFrame();
    list.Flags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill;
    list.PushClipRect(ImVec2(0, 0), ImVec2(1920, 1080));
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    for (const Shape& shape : shapes) {
      points.clear();
      // The bound k + 1 keeps the pair inside the vector and makes the loop do nothing for a
      // text's empty list.
      for (size_t k = 0; k + 1 < shape.vertices.size(); k += 2) {
        points.push_back(ImVec2(shape.vertices[k], shape.vertices[k + 1]));
      }
      switch (shape.kind) {
        case 0:
          list.AddPolyline(points.data(), static_cast<int>(points.size()), 0xFFFFFFFFu,
                           ImDrawFlags_None, 2.0f);
          break;
        case 1:
          // ImGui packs red in the lowest byte, so this is the script side's 0xFF40A0FF with red
          // and blue swapped. The mesh colour has equal red and blue and reads the same both ways.
          list.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), 0xFFFFA040u);
          break;
        case 2:
          // Each triangle gets its own anti-aliasing fringe, which doubles its 3 vertices to 6, so
          // one mesh adds 12.
          list.AddTriangleFilled(points[0], points[1], points[2], 0xFF40FF40u);
          list.AddTriangleFilled(points[0], points[2], points[3], 0xFF40FF40u);
          break;
        default:
          list.AddText(font, 16.0f, ImVec2(shape.x, shape.y), 0xFFFFFFFFu, kText);
          break;
      }
    }
    // Added up here because the next round's reset clears the buffer.
    vertices += static_cast<uint64_t>(list.VtxBuffer.Size);
  }
  state.counters["vertices"] =
      static_cast<double>(vertices) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImDrawListShapes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
