// One debug-panel frame of 1000 text lines, every item found again (made in an earlier frame),
// against Dear ImGui (headless, its default font atlas built) showing the same 1000 formatted
// lines in a window. Both sides format "line %d", find or make the line's entry and measure the
// text with a font; ImGui's frame ends with EndFrame (no draw data is wanted on either side).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>

#include "headless_imgui.h"
#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "widgets/dbgui/dbgui.h"
#include "widgets/library/window/window_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"
#include "widgets/text/text_widget_class.h"

namespace tsr {
namespace {

constexpr int kLines = 1000;

struct PanelScene {
  PanelScene() {
    manager.GetWidgetClasses()->AddClass(&texts);
    manager.GetWidgetClasses()->AddClass(&windows);
    renderer.AddOutput(64, 64);
    font = SoftwareWidgetFont::CreateDefault(16.0f, renderer);
    if (font == nullptr) {
      std::fprintf(stderr, "dbgui_text_bench: no default font\n");
      std::exit(1);
    }
    DbgUI::Shutdown();
    if (!DbgUI::CreateDefaultWindow(nullptr)) {
      std::fprintf(stderr, "dbgui_text_bench: no window\n");
      std::exit(1);
    }
    Frame();
    // The items exist now: give their texts the font so every later frame measures real text.
    for (DbgUIItem& item : DbgUI::GetWindows().front().items) {
      if (auto* text = ItemCast<TextWidget>(item.widget.Get())) {
        text->GetFontProperties().font = font;
      }
    }
    Frame();
  }
  ~PanelScene() { DbgUI::Shutdown(); }

  void Frame() {
    DbgUI::NewFrame();
    for (int i = 0; i < kLines; ++i) DbgUI::Text(-1, "line %d", i);
  }

  WidgetManager manager;
  TextWidgetClass texts{"TextWidgetClass", nullptr};
  WindowWidgetClass windows{"WindowWidgetClass", nullptr};
  SoftwareRenderer renderer;
  SoftwareWidgetFont* font = nullptr;
};

struct ImmediateScene {
  ImmediateScene() { Frame(); }

  void Frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::Begin("panel");
    for (int i = 0; i < kLines; ++i) ImGui::Text("line %d", i);
    ImGui::End();
    ImGui::EndFrame();
  }

  bench::HeadlessImGui imgui{1920, 1080};
};

void BM_DbgUITextFrame(benchmark::State& state) {
  PanelScene scene;
  const DbgUIWindow& window = DbgUI::GetWindows().front();
  // Made once each, and measured with the font (the window grew around the texts).
  if (window.items.size() != kLines || !DbgUI::GetRecordedTexts().empty() ||
      window.content_width <= 2.0f * DbgUI::kSpacing) {
    state.SkipWithError("the items were not made and measured");
    return;
  }
  for (auto _ : state) {
    scene.Frame();
    benchmark::DoNotOptimize(window.cursor_y);
  }
  // Every frame found the items it made in the first one.
  if (window.items.size() != kLines) state.SkipWithError("items were made again");
}
BENCHMARK(BM_DbgUITextFrame)->Unit(benchmark::kMicrosecond);

void BM_ImGuiTextFrame(benchmark::State& state) {
  ImmediateScene scene;
  for (auto _ : state) {
    scene.Frame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ImGuiTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
