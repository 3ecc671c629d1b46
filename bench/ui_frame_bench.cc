// One user-interface frame of a workspace of 2000 widgets (40 clipping panels of 49 coloured
// swatches) with 1% of them moved: the layout queue, the passes and the draw walk through the
// widget manager's frame update, against Dear ImGui building the same window (40 child regions
// of 49 colour buttons at the same places) into its draw lists. Two pairs:
//   - draw lists only: our draw context feeds a renderer that keeps nothing, ImGui stops at
//     its draw data;
//   - rasterised: both sides' triangles go through the same software widget renderer into a
//     1920x1080 software target (ImGui's draw lists handed over command by command with their
//     clip rectangles), and the two images are checked to be identical before timing.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "counting_widget_renderer.h"
#include "headless_imgui.h"
#include "platform/render/software_renderer.h"
#include "platform/render/software_widget_renderer.h"
#include "widgets/draw/draw_context.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPanelColumns = 8;
constexpr int kPanels = 40;
constexpr int kSwatchColumns = 7;
constexpr int kSwatchesPerPanel = 49;  // 40 panels + 1960 swatches = 2000 widgets
constexpr float kPanelWidth = 230.0f;
constexpr float kPanelHeight = 200.0f;
constexpr float kPanelStepX = 240.0f;
constexpr float kPanelStepY = 210.0f;
constexpr float kCellWidth = 32.0f;
constexpr float kCellHeight = 28.0f;
constexpr float kSwatchWidth = 30.0f;
constexpr float kSwatchHeight = 26.0f;
constexpr int kMovedPerFrame = 20;  // 1% of the widgets

// Channels as whole multiples of 1/255, so both sides pack them to the same bytes.
uint32_t SwatchColour(int index) {
  const uint32_t r = (index * 37) & 0xFF;
  const uint32_t g = (index * 91 + 40) & 0xFF;
  const uint32_t b = (index * 13 + 100) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

WidgetRect PanelRect(int p) {
  return {static_cast<float>(p % kPanelColumns) * kPanelStepX,
          static_cast<float>(p / kPanelColumns) * kPanelStepY, kPanelWidth, kPanelHeight};
}

// The swatch's place in its panel; `shift` moves it by a pixel (the per-frame change).
Vector2 SwatchPos(int i, bool shift) {
  return {static_cast<float>(i % kSwatchColumns) * kCellWidth + (shift ? 1.0f : 0.0f),
          static_cast<float>(i / kSwatchColumns) * kCellHeight};
}

// A widget that fills its rectangle in its colour through the draw context.
class SwatchWidget : public Widget {
 public:
  void Draw(WidgetDrawContext* context) override {
    const WidgetRect& r = GetScreenRect();
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    static constexpr uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    context->DrawTriMesh({corners, 4}, {kIndices, 6}, Pack(context->colour), {0.0f, 0.0f}, 1.0f);
  }

 private:
  // PackWidgetColour's result for channels within 0..1, rounded the way ImGui rounds its
  // colours (half up), without a library call per channel.
  static uint32_t Pack(const float (&colour)[4]) {
    const auto channel = [](float value) {
      return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return channel(colour[3]) << 24 | channel(colour[0]) << 16 | channel(colour[1]) << 8 |
           channel(colour[2]);
  }
};

// ---- Our side ----

class RetainedScene {
 public:
  explicit RetainedScene(WidgetRenderInterface* renderer) {
    ResetWidgetDrawState();
    manager_.reference_width = kWidth;
    manager_.reference_height = kHeight;
    manager_.SetDrawRenderer(renderer);
    workspace_ = RefPtr<WorkspaceWidget>(new WorkspaceWidget());
    workspace_->SetFlags(WidgetFlags::VISIBLE);
    manager_.AddRootWidget(workspace_.Get());
    for (int p = 0; p < kPanels; ++p) {
      RefPtr<FrameWidget> panel(new FrameWidget());
      panel->SetFlags(WidgetFlags::VISIBLE | WidgetFlags::CLIPCHILDREN);
      const WidgetRect at = PanelRect(p);
      WidgetSlotPtr panel_slot(new FrameWidgetSlot(at.x, at.y, at.width, at.height));
      workspace_->AddChild(panel.Get(), panel_slot);
      for (int i = 0; i < kSwatchesPerPanel; ++i) {
        RefPtr<SwatchWidget> swatch(new SwatchWidget());
        swatch->SetFlags(WidgetFlags::VISIBLE);
        const uint32_t c = SwatchColour(p * kSwatchesPerPanel + i);
        swatch->SetColor(
            {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f});
        const Vector2 pos = SwatchPos(i, false);
        auto* slot = new FrameWidgetSlot(pos.x, pos.y, kSwatchWidth, kSwatchHeight);
        slots_.push_back(slot);
        WidgetSlotPtr holder(slot);
        panel->AddChild(swatch.Get(), holder);
        swatches_.push_back(swatch.Get());
      }
    }
    widgets = kPanels * (1 + kSwatchesPerPanel);
    manager_.Update(0.0f);
  }
  ~RetainedScene() { manager_.RemoveRootWidget(workspace_.Get()); }

  // Frame `frame`: 1% of the swatches, spread over the panels, move by a pixel (back and forth
  // on alternate frames), then the frame update lays out and draws.
  void Frame(uint64_t frame) {
    const bool shift = (frame & 1) != 0;
    for (int k = 0; k < kMovedPerFrame; ++k) {
      const int index = (k * 97 + static_cast<int>(frame % 97)) % static_cast<int>(slots_.size());
      const Vector2 pos = SwatchPos(index % kSwatchesPerPanel, shift);
      slots_[index]->SetPos(pos.x, pos.y);
      swatches_[index]->InvalidateLayout();
    }
    manager_.Update(0.0f);
  }
  // Every swatch at its unshifted place, laid out and drawn.
  void Settle() {
    for (size_t index = 0; index < slots_.size(); ++index) {
      const Vector2 pos = SwatchPos(static_cast<int>(index) % kSwatchesPerPanel, false);
      slots_[index]->SetPos(pos.x, pos.y);
      swatches_[index]->InvalidateLayout();
    }
    manager_.Update(0.0f);
  }
  uint32_t LastDrawn() const { return manager_.GetLastDrawnWidgetCount(); }

  int widgets = 0;

 private:
  WidgetManager manager_;
  RefPtr<WorkspaceWidget> workspace_;
  std::vector<FrameWidgetSlot*> slots_;
  std::vector<Widget*> swatches_;
};

// ---- ImGui's side ----

class ImmediateScene {
 public:
  ImmediateScene() {
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0.0f;
    style.ChildBorderSize = 0.0f;
    style.ItemSpacing = ImVec2(0, 0);
    style.FrameRounding = 0.0f;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  }

  ImDrawData* Frame(uint64_t frame) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    const bool shift = (frame & 1) != 0;
    // The same 1% moves as on our side; ImGui lays everything out anyway.
    for (int index : moved_) shifted_[index] = 0;
    moved_.clear();
    for (int k = 0; k < kMovedPerFrame; ++k) {
      const int index = (k * 97 + static_cast<int>(frame % 97)) % (kPanels * kSwatchesPerPanel);
      moved_.push_back(index);
      shifted_[index] = shift ? 1 : 0;
    }
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("workspace", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings);
    for (int p = 0; p < kPanels; ++p) {
      ImGui::PushID(p);
      const WidgetRect at = PanelRect(p);
      ImGui::SetCursorPos(ImVec2(at.x, at.y));
      ImGui::BeginChild("panel", ImVec2(at.width, at.height), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
      for (int i = 0; i < kSwatchesPerPanel; ++i) {
        const int index = p * kSwatchesPerPanel + i;
        const Vector2 pos = SwatchPos(i, shifted_[index] != 0);
        ImGui::SetCursorPos(ImVec2(pos.x, pos.y));
        const uint32_t c = SwatchColour(index);
        ImGui::PushID(i);
        ImGui::ColorButton("##swatch",
                           ImVec4(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f,
                                  (c & 0xFF) / 255.0f, 1.0f),
                           ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoBorder |
                               ImGuiColorEditFlags_NoDragDrop,
                           ImVec2(kSwatchWidth, kSwatchHeight));
        ImGui::PopID();
      }
      ImGui::EndChild();
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData();
  }

 private:
  bench::HeadlessImGui imgui_{kWidth, kHeight};
  std::vector<uint8_t> shifted_ = std::vector<uint8_t>(kPanels * kSwatchesPerPanel, 0);
  std::vector<int> moved_;
};

// ImGui's draw data through a widget renderer: per command its clip rectangle as the scissor
// and its triangles, indices expanded, in packed 0xAARRGGBB.
class ImGuiRasteriser {
 public:
  void Draw(ImDrawData* data, WidgetRenderInterface& renderer) {
    renderer.SetPipeline(0, false, false, 1, false, false);
    for (int l = 0; l < data->CmdListsCount; ++l) {
      const ImDrawList* list = data->CmdLists[l];
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback != nullptr || cmd.ElemCount == 0) continue;
        WidgetRect previous;
        renderer.SetScissor(previous, 0,
                            {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z - cmd.ClipRect.x,
                             cmd.ClipRect.w - cmd.ClipRect.y});
        renderer.ApplyScissor(0);
        vertices_.resize(cmd.ElemCount);
        const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
        for (unsigned int i = 0; i < cmd.ElemCount; ++i) {
          const ImDrawVert& v = list->VtxBuffer.Data[cmd.VtxOffset + indices[i]];
          const uint32_t abgr = v.col;
          const uint32_t argb = (abgr & 0xFF00FF00u) | (abgr & 0xFF) << 16 | (abgr >> 16 & 0xFF);
          vertices_[i] = {v.pos.x, v.pos.y, argb, 0.0f, 0.0f, 0.0f, 0.0f, kMeshEdgeDistance};
        }
        for (uint32_t start = 0; start < cmd.ElemCount; start += kWidgetBatchVertices) {
          const uint32_t count = std::min<uint32_t>(kWidgetBatchVertices, cmd.ElemCount - start);
          renderer.DrawMeshVertices(0, count, vertices_.data() + start);
        }
      }
    }
  }

 private:
  std::vector<WidgetVertex> vertices_;
};

struct SoftwareTarget {
  SoftwareTarget() : widgets(renderer) {
    renderer.AddOutput(kWidth, kHeight);
    renderer.SetClearColor(0);
    renderer.SetRenderTarget(0, kBackBufferTarget);
  }
  void Clear() { renderer.Clear(0, kClearColor, nullptr, nullptr); }
  SoftwareRenderer renderer;
  SoftwareWidgetRenderer widgets;
};

// Both sides' images of the settled scene, compared once; a difference ends the program.
void CheckSameImage() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  SoftwareTarget ours;
  ours.Clear();
  {
    RetainedScene scene(&ours.widgets);
    ours.Clear();
    scene.Settle();
  }
  SoftwareTarget theirs;
  theirs.Clear();
  {
    ImmediateScene scene;
    ImGuiRasteriser rasteriser;
    scene.Frame(0);  // new windows settle in their first frame
    rasteriser.Draw(scene.Frame(2), theirs.widgets);
  }
  std::unique_ptr<RenderTargetCopy> a = ours.renderer.CopyRenderTarget(true);
  std::unique_ptr<RenderTargetCopy> b = theirs.renderer.CopyRenderTarget(true);
  uint64_t painted = 0;
  for (size_t i = 0; i < a->pixels.size(); i += 4) painted += a->pixels[i + 3] != 0;
  if (a->pixels != b->pixels || painted == 0) {
    std::fprintf(stderr, "ui_frame_bench: the two images differ (%llu pixels painted)\n",
                 static_cast<unsigned long long>(painted));
    std::exit(1);
  }
}

void BM_RetainedFrameDrawLists(benchmark::State& state) {
  CountingWidgetRenderer renderer;
  RetainedScene scene(&renderer);
  uint64_t frame = 0;
  for (auto _ : state) scene.Frame(++frame);
  state.counters["widgets"] = scene.widgets;
  state.counters["drawn"] = scene.LastDrawn();
  state.counters["vertices/frame"] = static_cast<double>(renderer.vertex_count) / frame;
}
BENCHMARK(BM_RetainedFrameDrawLists)->Unit(benchmark::kMicrosecond);

void BM_ImGuiFrameDrawLists(benchmark::State& state) {
  ImmediateScene scene;
  uint64_t frame = 0;
  uint64_t vertices = 0;
  for (auto _ : state) {
    ImDrawData* data = scene.Frame(++frame);
    vertices += data->TotalIdxCount;
    benchmark::DoNotOptimize(data);
  }
  state.counters["vertices/frame"] = static_cast<double>(vertices) / frame;
}
BENCHMARK(BM_ImGuiFrameDrawLists)->Unit(benchmark::kMicrosecond);

void BM_RetainedFrameRasterised(benchmark::State& state) {
  CheckSameImage();
  SoftwareTarget target;
  RetainedScene scene(&target.widgets);
  uint64_t frame = 0;
  for (auto _ : state) {
    target.Clear();
    scene.Frame(++frame);
  }
}
BENCHMARK(BM_RetainedFrameRasterised)->Unit(benchmark::kMicrosecond);

void BM_ImGuiFrameRasterised(benchmark::State& state) {
  CheckSameImage();
  SoftwareTarget target;
  ImmediateScene scene;
  ImGuiRasteriser rasteriser;
  uint64_t frame = 0;
  for (auto _ : state) {
    target.Clear();
    rasteriser.Draw(scene.Frame(++frame), target.widgets);
  }
}
BENCHMARK(BM_ImGuiFrameRasterised)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
