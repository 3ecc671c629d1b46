// One character typed into a multi-line edit box of 10,000 characters (125 lines of 80) and the
// frame that shows it: our box takes the character as its keyboard listener does, splits its
// lines, and the widget manager's frame lays it out (the text widget's measuring and wrapping
// test) and draws it into a renderer that only counts. Against Dear ImGui's InputTextMultiline
// taking the same character in one frame built into its draw lists. Each round types a character
// at the end of the text and takes it back with Backspace, two frames on each side, so the text
// keeps its length.
//
// Both boxes are 1000 x 1000 and draw the same output: our box draws its glyphs as atlas quads
// (bench/glyph_quad_font.h) with the advances and height of ImGui's default font, no space between
// lines and ImGui's frame padding, so each side shows 77 lines of 70 glyphs as two triangles each.
// ImGui's vertex figure is its index count, the corners of its triangles, as ours are (our quads
// are not indexed); it also counts its window, frame and scroll bar, which ours has none of. ImGui
// scrolls to the caret and ours does not, so they show other lines of the same length. Neither side
// shapes, kerns or breaks lines by the Unicode rules: ImGui does not wrap a multi-line box at all;
// ours tests each line against the box's width and breaks at spaces and tabs (between characters
// in its character mode, by a fixed table of units no line may start with).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "counting_widget_renderer.h"
#include "glyph_quad_font.h"
#include "headless_imgui.h"
#include "platform/input_manager.h"
#include "widgets/core/widget_flags.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/edit/multiline_edit_box_widget.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr int kLines = 125;
constexpr int kLineLength = 80;
constexpr size_t kTextLength = kLines * kLineLength;  // line feeds included
constexpr float kBoxSize = 1000.0f;

// Every line has the same glyphs but its number: any 77 lines draw as many quads.
std::string Text() {
  std::string text;
  for (int line = 0; line < kLines; ++line) {
    char word[16];
    std::snprintf(word, sizeof word, "word%03d ", line);
    std::string words;
    while (words.size() < kLineLength - 1) words += word;
    words.resize(kLineLength - 1);
    text += words + (line + 1 < kLines ? "\n" : ".");
  }
  return text;
}

// ImGui's default font: its height and the advances its atlas gives the characters below 128.
struct ImGuiFontMetrics {
  float height = 0.0f;
  bench::GlyphQuadFont::Advances advances{};
};

ImGuiFontMetrics DefaultImGuiFont() {
  bench::HeadlessImGui imgui(1920, 1080);
  const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  ImGuiFontMetrics metrics;
  metrics.height = font->FontSize;
  for (size_t c = 0; c < metrics.advances.size(); ++c) {
    metrics.advances[c] = font->GetCharAdvance(static_cast<ImWchar>(c));
  }
  return metrics;
}

// ---- Our side ----

class OurBox {
 public:
  OurBox(CountingWidgetRenderer* renderer, const ImGuiFontMetrics& metrics)
      : font_(metrics.height, metrics.advances, renderer) {
    ResetWidgetDrawState();
    manager_.reference_width = 1920;
    manager_.reference_height = 1080;
    manager_.SetDrawRenderer(renderer);
    workspace_ = RefPtr<WorkspaceWidget>(new WorkspaceWidget());
    workspace_->SetFlags(WidgetFlags::VISIBLE);
    manager_.AddRootWidget(workspace_.Get());
    // A widget draws under its parent's clip: the box sits in a frame of its own size that
    // clips it, as ImGui clips its box's text to the box.
    frame_ = RefPtr<FrameWidget>(new FrameWidget());
    frame_->SetFlags(WidgetFlags::VISIBLE | WidgetFlags::CLIPCHILDREN);
    WidgetSlotPtr frame_slot(new FrameWidgetSlot(0.0f, 0.0f, kBoxSize, kBoxSize));
    workspace_->AddChild(frame_.Get(), frame_slot);
    box_ = RefPtr<MultilineEditBoxWidget>(new MultilineEditBoxWidget());
    // As a layout makes one (wrapping, not translated), drawing only the lines its clip crosses.
    box_->SetFlags(WidgetFlags::VISIBLE | WidgetFlags::WRAP_TEXT | WidgetFlags::NO_LOCALIZATION |
                   WidgetFlags::CLIPCHILDREN);
    box_->GetFontProperties().SetFont(&font_);
    box_->SetExactFontSize(static_cast<int32_t>(metrics.height));
    // ImGui's lines touch and start inside its frame padding.
    box_->SetLineSpacing(0.0f);
    const ImGuiStyle style;
    box_->SetOffset({style.FramePadding.x, style.FramePadding.y});
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, kBoxSize, kBoxSize));
    frame_->AddChild(box_.Get(), slot);
    box_->SetText(Text().c_str());
    // Writing, the caret at the text's end with nothing selected.
    box_->ActivateWriteMode();
    box_->OnKeyDown(static_cast<uint32_t>(InputKey::kEnd), kKeyModifierCtrl);
    manager_.Update(0.0f);
  }
  ~OurBox() {
    box_->GetFontProperties().SetFont(nullptr);
    manager_.RemoveRootWidget(workspace_.Get());
    box_.Release();
    frame_.Release();
    workspace_.Release();
  }
  OurBox(const OurBox&) = delete;
  OurBox& operator=(const OurBox&) = delete;

  void Type(uint32_t character) {
    box_->OnChar(character);
    manager_.Update(0.0f);
  }
  void Backspace() {
    box_->OnKeyDown(static_cast<uint32_t>(InputKey::kBackspace), 0);
    manager_.Update(0.0f);
  }
  size_t Length() const { return box_->GetText().Length(); }
  uint32_t LineCount() const { return box_->GetLines().Count(); }
  uint64_t GlyphsDrawn() const { return font_.glyphs_drawn; }

 private:
  bench::GlyphQuadFont font_;
  WidgetManager manager_;
  RefPtr<WorkspaceWidget> workspace_;
  RefPtr<FrameWidget> frame_;
  RefPtr<MultilineEditBoxWidget> box_;
};

// ---- ImGui's side ----

class ImGuiBox {
 public:
  static constexpr int kBackspaceKey = 1;
  static constexpr int kEndKey = 2;

  ImGuiBox() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Backspace] = kBackspaceKey;
    io.KeyMap[ImGuiKey_End] = kEndKey;
    const std::string text = Text();
    std::memcpy(buffer_, text.c_str(), text.size() + 1);
    // Focused by code (which selects all), then Ctrl+End: the caret at the text's end.
    Frame(true);
    io.KeyCtrl = true;
    io.KeysDown[kEndKey] = true;
    Frame();
    io.KeyCtrl = false;
    io.KeysDown[kEndKey] = false;
    Frame();
  }

  void Type(unsigned int character) {
    ImGui::GetIO().AddInputCharacter(character);
    Frame();
  }
  void Backspace() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kBackspaceKey] = true;
    Frame();
    io.KeysDown[kBackspaceKey] = false;
  }
  size_t Length() const { return std::strlen(buffer_); }

  // The corners of the triangles drawn since construction (an index each).
  uint64_t vertex_count = 0;

 private:
  void Frame(bool focus = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kBoxSize + 40.0f, kBoxSize + 40.0f));
    ImGui::Begin("edit", nullptr, ImGuiWindowFlags_NoDecoration);
    if (focus) ImGui::SetKeyboardFocusHere();
    ImGui::InputTextMultiline("##text", buffer_, sizeof buffer_, ImVec2(kBoxSize, kBoxSize));
    ImGui::End();
    ImGui::Render();
    vertex_count += static_cast<uint64_t>(ImGui::GetDrawData()->TotalIdxCount);
  }

  bench::HeadlessImGui imgui_{1920, 1080};
  char buffer_[2 * kTextLength];
};

// Typing and Backspace must each have changed the text, on both sides.
template <typename Box>
bool TypesAndErases(Box& box) {
  box.Type('x');
  const bool typed = box.Length() == kTextLength + 1;
  box.Backspace();
  return typed && box.Length() == kTextLength;
}

void BM_OurMultilineEditTyping(benchmark::State& state) {
  CountingWidgetRenderer renderer;
  OurBox box(&renderer, DefaultImGuiFont());
  if (!TypesAndErases(box)) {
    state.SkipWithError("our box did not take the character");
    return;
  }
  // Drawing nothing would be no comparison with a peer that draws its glyphs.
  if (renderer.vertex_count == 0) {
    state.SkipWithError("our box drew no vertices");
    return;
  }
  const uint64_t vertices_before = renderer.vertex_count;
  const uint64_t glyphs_before = box.GlyphsDrawn();
  for (auto _ : state) {
    box.Type('x');
    box.Backspace();
  }
  const auto frames = static_cast<double>(2 * state.iterations());
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["lines"] = box.LineCount();
  state.counters["glyphs/frame"] = static_cast<double>(box.GlyphsDrawn() - glyphs_before) / frames;
  state.counters["vertices/frame"] =
      static_cast<double>(renderer.vertex_count - vertices_before) / frames;
}
BENCHMARK(BM_OurMultilineEditTyping)->Unit(benchmark::kMicrosecond);

void BM_ImGuiInputTextMultilineTyping(benchmark::State& state) {
  ImGuiBox box;
  if (!TypesAndErases(box)) {
    state.SkipWithError("ImGui's box did not take the character");
    return;
  }
  const uint64_t vertices_before = box.vertex_count;
  for (auto _ : state) {
    box.Type('x');
    box.Backspace();
  }
  const auto frames = static_cast<double>(2 * state.iterations());
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["vertices/frame"] =
      static_cast<double>(box.vertex_count - vertices_before) / frames;
}
BENCHMARK(BM_ImGuiInputTextMultilineTyping)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
