// The layout pass over a retained tree of 10^4 widgets (frames placing
// children by anchors, stacks placing them by alignment and padding): the
// full pass and the relayout of one leaf, against Dear ImGui laying out a
// window of the same number of items in one frame (headless: the font atlas
// is built, nothing is rendered).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "headless_imgui.h"
#include "system/core/ref_count.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_flags.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/slots/alignable_slot.h"

namespace tsr {
namespace {

constexpr int kPanels = 100;
constexpr int kItemsPerKind = 49;  // per panel: a stack of 49 and 49 frame children
constexpr float kRowHeight = 20.0f;

// A vertical list: each child gets a row and is aligned in it by its slot.
class StackWidget : public Widget {
 public:
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  WidgetSlotPtr CreateChildSlot() override { return WidgetSlotPtr(new AlignableSlot()); }
  uint32_t GetChildSlotTypeId() const override { return AlignableSlot::kClassHash; }
  void ArrangeChildren() override {
    WidgetRect row = GetScreenRect();
    row.height = kRowHeight;
    for (Widget* child = GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!child->IsVisible()) continue;
      const auto* slot = static_cast<const AlignableSlot*>(child->GetSlot());
      child->SetScreenRect(AlignChildRect(row, slot->GetPadding(), slot->GetHorizontalAlign(),
                                          slot->GetVerticalAlign(), child, nullptr, nullptr));
      row.y += kRowHeight;
    }
  }
};

struct LayoutTree {
  RefPtr<FrameWidget> root;
  Widget* last_panel = nullptr;
  Widget* last_leaf = nullptr;
  int count = 0;
};

template <class Kind>
RefPtr<Kind> NewVisible() {
  RefPtr<Kind> widget(new Kind());
  widget->SetFlags(WidgetFlags::VISIBLE);
  return widget;
}

LayoutTree BuildTree() {
  LayoutTree tree;
  tree.root = NewVisible<FrameWidget>();
  // Every tree stands under a workspace, which each widget caches. The root
  // stands in for it (no workspace kind exists yet, so nothing is scaled).
  tree.root->GetWorkspaceRef().Set(tree.root.Get());
  tree.count = 1;
  for (int p = 0; p < kPanels; ++p) {
    RefPtr<FrameWidget> panel = NewVisible<FrameWidget>();
    WidgetSlotPtr panel_slot(new FrameWidgetSlot(static_cast<float>(p % 10) * 190.0f,
                                                 static_cast<float>(p / 10) * 105.0f, 180, 100));
    tree.root->AddChild(panel.Get(), panel_slot);
    RefPtr<StackWidget> stack = NewVisible<StackWidget>();
    WidgetSlotPtr stack_slot(new FrameWidgetSlot(FrameAnchorPreset::kStretch, 0, 0, 90, 0));
    panel->AddChild(stack.Get(), stack_slot);
    tree.count += 2;
    for (int i = 0; i < kItemsPerKind; ++i) {
      RefPtr<Widget> item = NewVisible<Widget>();
      auto* aligned = new AlignableSlot();
      aligned->SetHorizontalAlign(i % 4);
      aligned->SetPadding(2, 1, 2, 1);
      WidgetSlotPtr item_slot(aligned);
      stack->AddChild(item.Get(), item_slot);

      RefPtr<Widget> leaf = NewVisible<Widget>();
      auto* anchored =
          new FrameWidgetSlot(FrameAnchorPreset::kStretchHorizontal, 90, i * 2.0f, 0, -2);
      anchored->SetAlignment(0, 0.5f);
      WidgetSlotPtr leaf_slot(anchored);
      panel->AddChild(leaf.Get(), leaf_slot);
      tree.last_leaf = leaf.Get();
      tree.count += 2;
    }
    tree.last_panel = panel.Get();
  }
  return tree;
}

void BM_WidgetLayoutFullPass(benchmark::State& state) {
  LayoutTree tree = BuildTree();
  for (auto _ : state) {
    tree.root->SetScreenRect({0, 0, 1920, 1080});
    tree.root->UpdateLayoutRecursive();
    benchmark::DoNotOptimize(tree.last_leaf->GetScreenRect());
  }
  state.counters["widgets"] = tree.count;
}
BENCHMARK(BM_WidgetLayoutFullPass)->Unit(benchmark::kMicrosecond);

void BM_WidgetLayoutOneLeaf(benchmark::State& state) {
  LayoutTree tree = BuildTree();
  tree.root->SetScreenRect({0, 0, 1920, 1080});
  tree.root->UpdateLayoutRecursive();
  for (auto _ : state) {
    tree.last_leaf->SetFlags(WidgetFlags::DIRTY);
    tree.last_panel->RelayoutChild(tree.last_leaf);
    benchmark::DoNotOptimize(tree.last_leaf->GetScreenRect());
  }
}
BENCHMARK(BM_WidgetLayoutOneLeaf)->Unit(benchmark::kNanosecond);

// The same shape in one ImGui frame: 100 child regions, each with a column
// of 49 aligned items and 49 placed ones.
void BM_ImGuiFrame(benchmark::State& state) {
  bench::HeadlessImGui imgui(1920, 1080);
  ImGuiIO& io = ImGui::GetIO();
  for (auto _ : state) {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("layout", nullptr, ImGuiWindowFlags_NoDecoration);
    for (int p = 0; p < kPanels; ++p) {
      ImGui::PushID(p);
      if (p % 10 != 0) ImGui::SameLine();
      ImGui::BeginChild("panel", ImVec2(180, 100));
      for (int i = 0; i < kItemsPerKind; ++i) {
        ImGui::PushID(i);
        ImGui::Dummy(ImVec2(32, kRowHeight - 2));
        ImGui::SameLine(90);
        ImGui::Button("##leaf", ImVec2(-1, 2));
        ImGui::PopID();
      }
      ImGui::EndChild();
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::EndFrame();
    benchmark::DoNotOptimize(ImGui::GetCurrentContext());
  }
}
BENCHMARK(BM_ImGuiFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
