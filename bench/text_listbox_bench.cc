// One frame of a text list box of 10^5 rows in three columns, scrolled to the middle, drawn
// through the widget manager's frame update into a renderer that keeps nothing, against Dear
// ImGui (headless) drawing the same rows in a three-column table with ImGuiListClipper into its
// draw lists. Both sides show 40 rows of the same texts at a time and draw their glyphs as atlas
// quads (bench/glyph_quad_font.h on our side, with the default font's advances), so the figures
// compare the lists, not text rasterisers.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "counting_widget_renderer.h"
#include "glyph_quad_font.h"
#include "headless_imgui.h"
#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/imageset/image_set.h"
#include "widgets/library/lists/text_listbox_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRows = 100000;
constexpr int kColumns = 3;
constexpr int kVisibleRows = 40;
constexpr int kFirstRow = kRows / 2;
constexpr float kListWidth = 600.0f;
// ImGui's default font is 13 pixels high and a table row adds twice its 2-pixel cell padding.
constexpr float kImGuiRowHeight = 17.0f;
constexpr float kFontSize = 13.0f;
// The frame parts of our list's style are this many pixels on every side.
constexpr float kFramePart = 6.0f;

// The texts of a row: a name and two numbers.
std::vector<std::string> RowTexts(int row) {
  return {"Player " + std::to_string(row), std::to_string((row * 7919) % 100000),
          std::to_string(row + 1)};
}

// The default font's advances at 13 pixels, as ImGui's atlas gives its own.
bench::GlyphQuadFont::Advances DefaultAdvances() {
  SoftwareRenderer renderer;
  renderer.AddOutput(16, 16);
  SoftwareWidgetFont* font = SoftwareWidgetFont::CreateDefault(kFontSize, renderer);
  if (font == nullptr) {
    std::fprintf(stderr, "text_listbox_bench: no default font\n");
    std::exit(1);
  }
  AddFontReference(font);
  bench::GlyphQuadFont::Advances advances{};
  for (char16_t c = 32; c < 127; ++c) {
    WidgetTextSize size{0.0f, 0.0f};
    font->MeasureTextWide(&c, 1, size, 1.0f, nullptr);
    advances[c] = size.width;
  }
  ReleaseFontReference(font);
  return advances;
}

// A style whose every part is one 6 x 6 image: a frame, a thumb and a highlight to draw.
RefPtr<WidgetStyle> ListStyle() {
  RefPtr<ImageSet> set(new ImageSet());
  const int32_t image = set->AddImage("part", ImageSetEntry{0, 0, 0, 1, 1, kFramePart, kFramePart});
  RefPtr<WidgetStyle> style(new WidgetStyle(3, 31));
  style->SetImageSet(set.Get());
  for (int32_t part = 0; part < 31; ++part) style->SetStateImage(0, part, image);
  return style;
}

// ---- Our side ----

class RetainedList {
 public:
  explicit RetainedList(CountingWidgetRenderer* renderer)
      : font_(kFontSize, DefaultAdvances(), renderer) {
    ResetWidgetDrawState();
    manager_.reference_width = kWidth;
    manager_.reference_height = kHeight;
    manager_.SetDrawRenderer(renderer);
    workspace_ = RefPtr<WorkspaceWidget>(new WorkspaceWidget());
    workspace_->SetFlags(WidgetFlags::VISIBLE);
    manager_.AddRootWidget(workspace_.Get());
    list_ = RefPtr<TextListboxWidget>(new TextListboxWidget());
    list_->SetFlags(WidgetFlags::VISIBLE);
    // 40 rows of 17 pixels between the frame's top and bottom parts.
    const float height = kVisibleRows * kImGuiRowHeight + 2.0f * kFramePart;
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, kListWidth, height));
    workspace_->AddChild(list_.Get(), slot);
    list_->SetStyle(ListStyle().Get());
    list_->SetLines(kVisibleRows);
    std::vector<ListboxColumn> columns(kColumns);
    for (ListboxColumn& column : columns) column.width = 1.0f / kColumns;
    list_->SetColumns(std::move(columns));
    list_->GetFontProperties().SetFont(&font_);
    for (int row = 0; row < kRows; ++row) {
      const std::vector<std::string> texts = RowTexts(row);
      list_->AddItem(texts[0].c_str(), nullptr, 0, -1);
      for (int column = 1; column < kColumns; ++column) {
        list_->SetItem(row, texts[column].c_str(), nullptr, column);
      }
    }
    manager_.Update(0.0f);  // the first draw gives the list its items height
    list_->SetFirstRow(kFirstRow);
    manager_.Update(0.0f);
  }
  ~RetainedList() {
    list_->GetFontProperties().SetFont(nullptr);
    manager_.RemoveRootWidget(workspace_.Get());
  }

  void Frame() { manager_.Update(0.0f); }
  uint64_t GlyphsDrawn() const { return font_.glyphs_drawn; }
  int32_t RowCount() { return static_cast<int32_t>(list_->GetRowCount()); }
  int32_t VisibleRows() { return list_->PartlyVisibleRows(); }

 private:
  bench::GlyphQuadFont font_;
  WidgetManager manager_;
  RefPtr<WorkspaceWidget> workspace_;
  RefPtr<TextListboxWidget> list_;
};

// ---- ImGui's side ----

class ImmediateList {
 public:
  ImmediateList() {
    texts_.reserve(static_cast<size_t>(kRows) * kColumns);
    for (int row = 0; row < kRows; ++row) {
      for (std::string& text : RowTexts(row)) texts_.push_back(std::move(text));
    }
    // New windows settle over their first frames; the scroll is applied the frame after.
    for (int i = 0; i < 3; ++i) Frame();
  }

  ImDrawData* Frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("workspace", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings);
    if (ImGui::BeginTable("rows", kColumns, ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersOuter,
                          ImVec2(kListWidth, kVisibleRows * kImGuiRowHeight))) {
      ImGui::SetScrollY(kFirstRow * kImGuiRowHeight);
      ImGuiListClipper clipper;
      clipper.Begin(kRows);
      while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
          ImGui::TableNextRow();
          for (int column = 0; column < kColumns; ++column) {
            ImGui::TableSetColumnIndex(column);
            const std::string& text = texts_[static_cast<size_t>(row) * kColumns + column];
            ImGui::TextUnformatted(text.data(), text.data() + text.size());
          }
          rows_drawn_ += 1;
        }
      }
      ImGui::EndTable();
    }
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData();
  }

  uint64_t rows_drawn_ = 0;

 private:
  bench::HeadlessImGui imgui_{kWidth, kHeight};
  std::vector<std::string> texts_;
};

void BM_TextListboxFrame(benchmark::State& state) {
  CountingWidgetRenderer renderer;
  RetainedList list(&renderer);
  if (list.RowCount() != kRows || list.VisibleRows() < kVisibleRows) {
    state.SkipWithError("the list is not filled or shows too few rows");
    return;
  }
  const uint64_t glyphs_before = list.GlyphsDrawn();
  const uint64_t vertices_before = renderer.vertex_count;
  uint64_t frames = 0;
  for (auto _ : state) {
    list.Frame();
    ++frames;
  }
  state.counters["rows shown"] = list.VisibleRows();
  state.counters["glyphs/frame"] =
      static_cast<double>(list.GlyphsDrawn() - glyphs_before) / static_cast<double>(frames);
  state.counters["vertices/frame"] =
      static_cast<double>(renderer.vertex_count - vertices_before) / static_cast<double>(frames);
}
BENCHMARK(BM_TextListboxFrame)->Unit(benchmark::kMicrosecond);

void BM_ImGuiTableClipperFrame(benchmark::State& state) {
  ImmediateList list;
  list.rows_drawn_ = 0;
  uint64_t frames = 0;
  uint64_t vertices = 0;
  for (auto _ : state) {
    ImDrawData* data = list.Frame();
    vertices += static_cast<uint64_t>(data->TotalIdxCount);
    benchmark::DoNotOptimize(data);
    ++frames;
  }
  state.counters["rows shown"] =
      static_cast<double>(list.rows_drawn_) / static_cast<double>(frames);
  state.counters["vertices/frame"] = static_cast<double>(vertices) / static_cast<double>(frames);
}
BENCHMARK(BM_ImGuiTableClipperFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
