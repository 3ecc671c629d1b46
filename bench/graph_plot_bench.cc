// A ring graph of 1000 points drawn whole (its frame and its line, one two-point line per
// segment) against ImGui::PlotLines of the same values in a frame of the same size, built into
// ImGui's draw list with its default (anti-aliased) lines. Our vertices go to a renderer that
// only counts; ImGui's frame is ended each round so its list is rebuilt.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "counting_widget_renderer.h"
#include "headless_imgui.h"
#include "widgets/draw/draw_context.h"
#include "widgets/imageset/image_set.h"
#include "widgets/library/graphs/ring_buffer_graph_widget.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

constexpr int kPoints = 1000;
// Wide enough that PlotLines draws every value (it draws at most one segment a pixel).
constexpr float kWidth = 1200.0f;
constexpr float kHeight = 200.0f;

std::vector<float> Values() {
  std::vector<float> values;
  for (int i = 0; i < kPoints; ++i)
    values.push_back(std::sin(i * 0.05f) + 0.3f * std::sin(i * 0.7f));
  return values;
}

void BM_RingGraphDraw(benchmark::State& state) {
  CountingWidgetRenderer renderer;
  RefPtr<ImageSet> set(new ImageSet());
  const int32_t image = set->AddImage("frame", ImageSetEntry{0, 0, 0, 1, 1, 4, 4});
  RefPtr<WidgetStyle> style(new WidgetStyle(1, 9));
  style->SetImageSet(set.Get());
  for (int32_t part = 0; part < 9; ++part) style->SetStateImage(0, part, image);
  RefPtr<RingBufferGraphWidget> graph(new RingBufferGraphWidget());
  graph->SetStyle(style.Get());
  graph->SetScreenRect({0.0f, 0.0f, kWidth, kHeight});
  graph->SetColour(0xFF40FF40u);
  graph->SetCapacity(kPoints);
  const std::vector<float> values = Values();
  // One more than the capacity: the ring has wrapped, as a graph fed every frame has.
  for (int i = 0; i <= kPoints; ++i) {
    graph->AddPoint({static_cast<float>(i), values[static_cast<size_t>(i % kPoints)]});
  }
  WidgetDrawContext context;
  context.renderer = &renderer;
  context.clip_rect = {0.0f, 0.0f, 1920.0f, 1080.0f};
  for (auto _ : state) {
    graph->Draw(&context);
    context.EndPrimitive();
  }
  state.counters["vertices"] =
      static_cast<double>(renderer.vertex_count) / static_cast<double>(state.iterations());
  ResetWidgetDrawState();
}
BENCHMARK(BM_RingGraphDraw)->Unit(benchmark::kMicrosecond);

void BM_ImGuiPlotLines(benchmark::State& state) {
  bench::HeadlessImGui imgui(1920.0f, 1080.0f);
  const std::vector<float> values = Values();
  uint64_t vertices = 0;
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth + 40.0f, kHeight + 60.0f));
    ImGui::Begin("graph", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PlotLines("##values", values.data(), kPoints, 1, nullptr, FLT_MAX, FLT_MAX,
                     ImVec2(kWidth, kHeight));
    ImGui::End();
    ImGui::Render();
    vertices += static_cast<uint64_t>(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["vertices"] =
      static_cast<double>(vertices) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImGuiPlotLines)->Unit(benchmark::kMicrosecond);

// ImGui's frame without the plot: what of the time above is the frame's own.
void BM_ImGuiEmptyFrame(benchmark::State& state) {
  bench::HeadlessImGui imgui(1920.0f, 1080.0f);
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth + 40.0f, kHeight + 60.0f));
    ImGui::Begin("graph", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
    ImGui::Render();
  }
}
BENCHMARK(BM_ImGuiEmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
