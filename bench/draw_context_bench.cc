// The 2D draw context against ImGui's ImDrawList building the same geometry: image-set quads,
// thick polylines and convex polygons. Our batches go to a renderer that only counts; ImGui's
// list is reset each round (its buffers keep their capacity). Anti-aliasing is off on both
// sides: our lines carry their edge distance for the shader instead of extra fringe geometry.
// For the other view of fairness, ImGui with its anti-aliased fringe (the output that looks like
// ours once shaded) is timed too; its rate is given in our vertices, the same shapes a second.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "counting_widget_renderer.h"
#include "headless_imgui.h"
#include "platform/widget_render.h"
#include "widgets/draw/draw_context.h"
#include "widgets/imageset/image_set.h"

namespace tsr {
namespace {

constexpr int kQuads = 100000;
constexpr int kLines = 1000;
constexpr int kLinePoints = 50;
constexpr int kPolygons = 1000;
constexpr int kPolygonPoints = 16;

struct Scene {
  Scene() {
    for (int i = 0; i < kLinePoints; ++i) {
      line.push_back({static_cast<float>(i * 7), 100.0f + 40.0f * std::sin(i * 0.5f)});
    }
    for (int i = 0; i < kPolygonPoints; ++i) {
      const float angle = -6.2831853f * static_cast<float>(i) / kPolygonPoints;
      polygon.push_back({200.0f + 50.0f * std::cos(angle), 200.0f + 50.0f * std::sin(angle)});
    }
  }
  std::vector<Vector2> line;
  std::vector<Vector2> polygon;
};

const Scene& GetScene() {
  static const Scene scene;
  return scene;
}

constexpr WidgetMatrix kIdentityMatrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Both sides must make the same number of vertices (ImGui's: indices) per round.
constexpr uint64_t kQuadVertices = 6ull * kQuads;
constexpr uint64_t kLineVertices = 6ull * (kLinePoints - 1) * kLines;
constexpr uint64_t kPolygonVertices = 3ull * (kPolygonPoints - 2) * kPolygons;

void CheckRound(benchmark::State& state, uint64_t made, uint64_t expected) {
  if (made != expected) state.SkipWithError("the round made another number of vertices");
}

void SetVertexCounter(benchmark::State& state, uint64_t vertices) {
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
}

// Without the fringe ImGui makes as many indices as we make vertices; with it, more (the fringe
// triangles), and the rate is counted in our vertices: the same shapes a second.
void CheckImGuiRound(benchmark::State& state, ImDrawListFlags flags, uint64_t made,
                     uint64_t expected) {
  const uint64_t per_round = made / state.iterations();
  if (flags == ImDrawListFlags_None) {
    CheckRound(state, per_round, expected);
    SetVertexCounter(state, made);
  } else {
    if (per_round <= expected) state.SkipWithError("the round made no fringe");
    SetVertexCounter(state, expected * state.iterations());
  }
}

void BM_DrawContextQuads(benchmark::State& state) {
  CountingWidgetRenderer renderer;
  ImageSet set;
  const int32_t icon = set.AddImage("icon", ImageSetEntry{0, 0.0f, 0.0f, 0.5f, 0.5f, 16, 16});
  WidgetDrawContext context;
  context.renderer = &renderer;
  context.clip_rect = {0, 0, 1920, 1080};
  for (auto _ : state) {
    context.BeginPrimitive(6, &set, kIdentityMatrix);
    for (int i = 0; i < kQuads; ++i) {
      context.DrawImageSetImage({static_cast<float>(i % 1900), static_cast<float>(i % 1060)}, icon,
                                0xFFFFFFFF, false);
    }
    context.EndPrimitive();
  }
  CheckRound(state, renderer.vertex_count / state.iterations(), kQuadVertices);
  SetVertexCounter(state, renderer.vertex_count);
}
BENCHMARK(BM_DrawContextQuads)->Unit(benchmark::kMillisecond);

void BM_DrawContextPolylines(benchmark::State& state) {
  CountingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  const std::vector<Vector2>& line = GetScene().line;
  const float uv[2] = {1.0f, 0.0f};
  for (auto _ : state) {
    context.BeginPrimitive(1, nullptr, kIdentityMatrix);
    for (int i = 0; i < kLines; ++i) {
      context.DrawLine({line.data(), line.size()}, 0xFFFFFFFF, 3.0f,
                       {0.0f, static_cast<float>(i % 500)}, 1.0f, false, nullptr, uv);
    }
    context.EndPrimitive();
  }
  CheckRound(state, renderer.vertex_count / state.iterations(), kLineVertices);
  SetVertexCounter(state, renderer.vertex_count);
}
BENCHMARK(BM_DrawContextPolylines)->Unit(benchmark::kMillisecond);

void BM_DrawContextPolygons(benchmark::State& state) {
  CountingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  const std::vector<Vector2>& polygon = GetScene().polygon;
  for (auto _ : state) {
    for (int i = 0; i < kPolygons; ++i) {
      context.FillPolygon({polygon.data(), polygon.size()}, 0xFFFFFFFF,
                          {static_cast<float>(i % 1000), 0.0f}, 1.0f);
    }
    context.EndPrimitive();
  }
  CheckRound(state, renderer.vertex_count / state.iterations(), kPolygonVertices);
  SetVertexCounter(state, renderer.vertex_count);
}
BENCHMARK(BM_DrawContextPolygons)->Unit(benchmark::kMillisecond);

// ImGui's list needs a context for its shared data (the white pixel's uv, the clip rectangle).
struct ImGuiList {
  ImGuiList() : list(new ImDrawList(ImGui::GetDrawListSharedData())) {}
  ~ImGuiList() { delete list; }
  // The texture of the round is current from the start, as ours is bound once: an image of
  // another texture would open a draw command of its own each time.
  void Reset(ImTextureID texture = nullptr, ImDrawListFlags flags = ImDrawListFlags_None) {
    list->_ResetForNewFrame();
    list->Flags = flags;
    list->PushClipRect(ImVec2(0, 0), ImVec2(1920, 1080));
    list->PushTextureID(texture);
  }
  bench::HeadlessImGui imgui{1920, 1080};
  ImDrawList* list;
};

void BM_ImGuiQuads(benchmark::State& state) {
  ImGuiList imgui;
  uint64_t vertices = 0;
  int texture = 0;
  for (auto _ : state) {
    imgui.Reset(&texture);
    for (int i = 0; i < kQuads; ++i) {
      const ImVec2 at(static_cast<float>(i % 1900), static_cast<float>(i % 1060));
      imgui.list->AddImage(&texture, at, ImVec2(at.x + 16, at.y + 16), ImVec2(0, 0),
                           ImVec2(0.5f, 0.5f), 0xFFFFFFFF);
    }
    vertices += static_cast<uint64_t>(imgui.list->IdxBuffer.Size);
    benchmark::DoNotOptimize(imgui.list->VtxBuffer.Data);
  }
  CheckRound(state, vertices / state.iterations(), kQuadVertices);
  SetVertexCounter(state, vertices);
}
BENCHMARK(BM_ImGuiQuads)->Unit(benchmark::kMillisecond);

// Range 0: ImGui's flags (none, or the anti-aliased fringe).
void BM_ImGuiPolylines(benchmark::State& state) {
  const auto flags = static_cast<ImDrawListFlags>(state.range(0));
  ImGuiList imgui;
  std::vector<ImVec2> line;
  for (const Vector2& p : GetScene().line) line.emplace_back(p.x, p.y);
  std::vector<ImVec2> moved(line.size());
  uint64_t vertices = 0;
  for (auto _ : state) {
    imgui.Reset(nullptr, flags);
    for (int i = 0; i < kLines; ++i) {
      for (size_t k = 0; k < line.size(); ++k) {
        moved[k] = ImVec2(line[k].x, line[k].y + static_cast<float>(i % 500));
      }
      imgui.list->AddPolyline(moved.data(), static_cast<int>(moved.size()), 0xFFFFFFFF,
                              ImDrawFlags_None, 3.0f);
    }
    vertices += static_cast<uint64_t>(imgui.list->IdxBuffer.Size);
    benchmark::DoNotOptimize(imgui.list->VtxBuffer.Data);
  }
  CheckImGuiRound(state, flags, vertices, kLineVertices);
}
BENCHMARK(BM_ImGuiPolylines)
    ->Arg(ImDrawListFlags_None)
    ->Arg(ImDrawListFlags_AntiAliasedLines)
    ->Unit(benchmark::kMillisecond);

void BM_ImGuiPolygons(benchmark::State& state) {
  const auto flags = static_cast<ImDrawListFlags>(state.range(0));
  ImGuiList imgui;
  std::vector<ImVec2> polygon;
  for (const Vector2& p : GetScene().polygon) polygon.emplace_back(p.x, p.y);
  std::vector<ImVec2> moved(polygon.size());
  uint64_t vertices = 0;
  for (auto _ : state) {
    imgui.Reset(nullptr, flags);
    for (int i = 0; i < kPolygons; ++i) {
      for (size_t k = 0; k < polygon.size(); ++k) {
        moved[k] = ImVec2(polygon[k].x + static_cast<float>(i % 1000), polygon[k].y);
      }
      imgui.list->AddConvexPolyFilled(moved.data(), static_cast<int>(moved.size()), 0xFFFFFFFF);
    }
    vertices += static_cast<uint64_t>(imgui.list->IdxBuffer.Size);
    benchmark::DoNotOptimize(imgui.list->VtxBuffer.Data);
  }
  CheckImGuiRound(state, flags, vertices, kPolygonVertices);
}
BENCHMARK(BM_ImGuiPolygons)
    ->Arg(ImDrawListFlags_None)
    ->Arg(ImDrawListFlags_AntiAliasedFill)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
