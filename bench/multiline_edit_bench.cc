// One character typed into a multi-line edit box of 10,000 characters (125 lines of 80) and the
// frame that shows it: our box takes the character as its keyboard listener does, splits its
// lines, and the widget manager's frame lays it out (the text widget's measuring and wrapping
// test) and draws it into a renderer that only counts, its text through the software font with
// no target bound (the glyphs are looked up, not rasterised). Against Dear ImGui's
// InputTextMultiline taking the same character in one frame built into its draw lists. Each round
// types a character at the end of the text and takes it back with Backspace, two frames on each
// side, so the text keeps its length; both boxes are 1000 x 1000 and show the same lines.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstring>
#include <string>

#include "counting_widget_renderer.h"
#include "headless_imgui.h"
#include "platform/font/software_font.h"
#include "platform/input_manager.h"
#include "platform/render/software_renderer.h"
#include "widgets/core/widget_flags.h"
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
constexpr float kFontSize = 16.0f;

std::string Text() {
  std::string text;
  for (int line = 0; line < kLines; ++line) {
    std::string words;
    while (words.size() < kLineLength - 1) words += "word" + std::to_string(line) + " ";
    words.resize(kLineLength - 1);
    text += words + (line + 1 < kLines ? "\n" : ".");
  }
  return text;
}

// ---- Our side ----

class OurBox {
 public:
  explicit OurBox(WidgetRenderInterface* renderer)
      : font_(SoftwareWidgetFont::CreateDefault(kFontSize, target_)) {
    AddFontReference(font_);
    manager_.reference_width = 1920;
    manager_.reference_height = 1080;
    manager_.SetDrawRenderer(renderer);
    workspace_ = RefPtr<WorkspaceWidget>(new WorkspaceWidget());
    workspace_->SetFlags(WidgetFlags::VISIBLE);
    manager_.AddRootWidget(workspace_.Get());
    box_ = RefPtr<MultilineEditBoxWidget>(new MultilineEditBoxWidget());
    // As a layout makes one (wrapping, not translated), clipped to its box as ImGui's is.
    box_->SetFlags(WidgetFlags::VISIBLE | WidgetFlags::WRAP_TEXT | WidgetFlags::NO_LOCALIZATION |
                   WidgetFlags::CLIPCHILDREN);
    box_->GetFontProperties().SetFont(font_);
    box_->SetExactFontSize(static_cast<int32_t>(kFontSize));
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, kBoxSize, kBoxSize));
    workspace_->AddChild(box_.Get(), slot);
    box_->SetText(Text().c_str());
    // Writing, the caret at the text's end with nothing selected.
    box_->ActivateWriteMode();
    box_->OnKeyDown(static_cast<uint32_t>(InputKey::kEnd), kKeyModifierCtrl);
    manager_.Update(0.0f);
  }
  ~OurBox() {
    manager_.RemoveRootWidget(workspace_.Get());
    box_.Release();
    workspace_.Release();
    ReleaseFontReference(font_);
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

 private:
  SoftwareRenderer target_;
  SoftwareWidgetFont* font_;
  WidgetManager manager_;
  RefPtr<WorkspaceWidget> workspace_;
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
  const ImDrawData* DrawData() const { return ImGui::GetDrawData(); }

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
  OurBox box(&renderer);
  if (!TypesAndErases(box)) state.SkipWithError("our box did not take the character");
  renderer.vertex_count = 0;
  for (auto _ : state) {
    box.Type('x');
    box.Backspace();
  }
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["lines"] = box.LineCount();
  state.counters["vertices/frame"] =
      static_cast<double>(renderer.vertex_count) / static_cast<double>(2 * state.iterations());
}
BENCHMARK(BM_OurMultilineEditTyping)->Unit(benchmark::kMicrosecond);

void BM_ImGuiInputTextMultilineTyping(benchmark::State& state) {
  ImGuiBox box;
  if (!TypesAndErases(box)) state.SkipWithError("ImGui's box did not take the character");
  for (auto _ : state) {
    box.Type('x');
    box.Backspace();
  }
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["vertices/frame"] = box.DrawData()->TotalIdxCount;
}
BENCHMARK(BM_ImGuiInputTextMultilineTyping)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
