// The layout pass over a retained tree of 10^4 leaves in the widget library's containers: 100
// panels placed by frame slots, each holding 100 leaves in nested box layouts (Auto and Fill
// children), in a grid or in a wrap layout. The full pass and the relayout after one leaf
// changes size, against Dear ImGui laying out the same items in one frame (headless: the font
// atlas is built, nothing is rendered): SameLine and groups for the boxes, tables for the grids,
// wrapping by hand for the wraps. The full pass runs at a quarter of the panels and at all of
// them, and over one box of n and 4n leaves: the pass must grow linearly with the tree and with a
// container's children.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>

#include "headless_imgui.h"
#include "system/core/ref_count.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_flags.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/layout/box_layout_widgets.h"
#include "widgets/library/layout/grid_layout_widget.h"
#include "widgets/library/layout/layout_slots.h"
#include "widgets/library/layout/wrap_layout_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr int kPanels = 100;
constexpr int kLeavesPerPanel = 100;
constexpr int kColumnsPerBox = 4;
constexpr int kGridSide = 10;
constexpr float kPanelWidth = 180.0f;
constexpr float kPanelHeight = 100.0f;
constexpr float kLeafWidth = 14.0f;
constexpr float kLeafHeight = 3.0f;

// A leaf that asks a fixed size.
class Leaf : public Widget {
 public:
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override { return size; }
  Vector2 size{kLeafWidth, kLeafHeight};
};

template <class Kind>
RefPtr<Kind> NewVisible() {
  RefPtr<Kind> widget(new Kind());
  widget->SetFlags(WidgetFlags::VISIBLE);
  return widget;
}

Leaf* AddLeaf(Widget* parent) {
  RefPtr<Leaf> leaf = NewVisible<Leaf>();
  parent->AddChild(leaf.Get());
  return leaf.Get();
}

// Four columns side by side, each of 25 leaves, every other one filling.
void FillBoxes(Widget* panel) {
  RefPtr<HorizontalLayoutWidget> row = NewVisible<HorizontalLayoutWidget>();
  panel->AddChild(row.Get());
  for (int c = 0; c < kColumnsPerBox; ++c) {
    RefPtr<VerticalLayoutWidget> column = NewVisible<VerticalLayoutWidget>();
    row->AddChild(column.Get());
    static_cast<LayoutSlot*>(column->GetSlot())->SetSizeMode(c % 2);
    for (int i = 0; i < kLeavesPerPanel / kColumnsPerBox; ++i) {
      Leaf* leaf = AddLeaf(column.Get());
      static_cast<LayoutSlot*>(leaf->GetSlot())->SetSizeMode(i % 2);
    }
  }
}

void FillGrid(Widget* panel) {
  RefPtr<GridLayoutWidget> grid = NewVisible<GridLayoutWidget>();
  panel->AddChild(grid.Get());
  grid->SetColumnFillWeight(kGridSide - 1, 1.0f);
  for (int i = 0; i < kLeavesPerPanel; ++i) {
    auto* slot = static_cast<GridWidgetSlot*>(AddLeaf(grid.Get())->GetSlot());
    slot->SetRow(i / kGridSide);
    slot->SetColumn(i % kGridSide);
  }
}

void FillWrap(Widget* panel) {
  RefPtr<WrapLayoutWidget> wrap = NewVisible<WrapLayoutWidget>();
  panel->AddChild(wrap.Get());
  for (int i = 0; i < kLeavesPerPanel; ++i) AddLeaf(wrap.Get());
}

struct LayoutTree {
  WidgetManager manager;
  RefPtr<WorkspaceWidget> workspace;
  Leaf* last_leaf = nullptr;
  int leaves = 0;
};

void BuildTree(LayoutTree& tree, int panels = kPanels) {
  tree.workspace = RefPtr<WorkspaceWidget>(new WorkspaceWidget());
  tree.workspace->SetFlags(WidgetFlags::VISIBLE);
  tree.workspace->SetPixelSize(1920, 1080);  // DPI scale 1
  for (int p = 0; p < panels; ++p) {
    RefPtr<FrameWidget> panel = NewVisible<FrameWidget>();
    WidgetSlotPtr slot(new FrameWidgetSlot(static_cast<float>(p % 10) * 190.0f,
                                           static_cast<float>(p / 10) * 105.0f, kPanelWidth,
                                           kPanelHeight));
    tree.workspace->AddChild(panel.Get(), slot);
    // The panel's only child fills it.
    switch (p % 3) {
      case 0:
        FillBoxes(panel.Get());
        break;
      case 1:
        FillGrid(panel.Get());
        break;
      default:
        FillWrap(panel.Get());
        break;
    }
    Widget* content = panel->GetFirstChild();
    auto* content_slot = static_cast<FrameWidgetSlot*>(content->GetSlot());
    content_slot->SetRect(0.0f, 0.0f, kPanelWidth, kPanelHeight);
    tree.leaves += kLeavesPerPanel;
  }
  // The last leaf of the last box panel.
  Widget* box = tree.workspace->GetFirstChild();
  for (Widget* w = box; w != nullptr; w = w->GetNextSibling()) {
    if (ItemCast<HorizontalLayoutWidget>(w->GetFirstChild()) != nullptr) box = w;
  }
  Widget* column = box->GetFirstChild()->GetFirstChild();
  while (column->GetNextSibling() != nullptr) column = column->GetNextSibling();
  Widget* leaf = column->GetFirstChild();
  while (leaf->GetNextSibling() != nullptr) leaf = leaf->GetNextSibling();
  tree.last_leaf = static_cast<Leaf*>(leaf);
}

// The argument is the number of panels.
void BM_LibraryLayoutFullPass(benchmark::State& state) {
  LayoutTree tree;
  BuildTree(tree, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tree.workspace->Update();
    benchmark::DoNotOptimize(tree.last_leaf->GetScreenRect());
  }
  state.counters["leaves"] = tree.leaves;
}
BENCHMARK(BM_LibraryLayoutFullPass)->Arg(kPanels / 4)->Arg(kPanels)->Unit(benchmark::kMicrosecond);

// One vertical box of n leaves, every other one filling, under the workspace: the pass over a
// single container's children.
void BM_LibraryLayoutOneBox(benchmark::State& state) {
  LayoutTree tree;
  tree.workspace = RefPtr<WorkspaceWidget>(new WorkspaceWidget());
  tree.workspace->SetFlags(WidgetFlags::VISIBLE);
  tree.workspace->SetPixelSize(1920, 1080);
  RefPtr<VerticalLayoutWidget> box = NewVisible<VerticalLayoutWidget>();
  WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, 1920.0f, 1080.0f));
  tree.workspace->AddChild(box.Get(), slot);
  for (int64_t i = 0; i < state.range(0); ++i) {
    tree.last_leaf = AddLeaf(box.Get());
    static_cast<LayoutSlot*>(tree.last_leaf->GetSlot())->SetSizeMode(static_cast<int32_t>(i % 2));
  }
  for (auto _ : state) {
    tree.workspace->Update();
    benchmark::DoNotOptimize(tree.last_leaf->GetScreenRect());
  }
  state.counters["leaves"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LibraryLayoutOneBox)->Arg(2500)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One leaf changes size: it and the boxes sized by it are marked, and the workspace's queued
// pass lays out again only the panel that holds them.
void BM_LibraryLayoutOneLeaf(benchmark::State& state) {
  LayoutTree tree;
  BuildTree(tree);
  tree.workspace->Update();
  float width = kLeafWidth;
  for (auto _ : state) {
    width = width == kLeafWidth ? kLeafWidth + 1.0f : kLeafWidth;
    tree.last_leaf->size.x = width;
    tree.last_leaf->InvalidateLayout();
    tree.workspace->ProcessLayoutQueue();
    benchmark::DoNotOptimize(tree.last_leaf->GetScreenRect());
  }
}
BENCHMARK(BM_LibraryLayoutOneLeaf)->Unit(benchmark::kNanosecond);

void ImGuiBoxes() {
  for (int c = 0; c < kColumnsPerBox; ++c) {
    if (c > 0) ImGui::SameLine();
    ImGui::BeginGroup();
    for (int i = 0; i < kLeavesPerPanel / kColumnsPerBox; ++i) {
      ImGui::PushID(c * 100 + i);
      ImGui::Dummy(ImVec2(i % 2 ? 40.0f : kLeafWidth, kLeafHeight));
      ImGui::PopID();
    }
    ImGui::EndGroup();
  }
}

void ImGuiGrid() {
  if (!ImGui::BeginTable("grid", kGridSide, ImGuiTableFlags_SizingFixedFit)) return;
  for (int i = 0; i < kLeavesPerPanel; ++i) {
    ImGui::TableNextColumn();
    ImGui::Dummy(ImVec2(kLeafWidth, kLeafHeight));
  }
  ImGui::EndTable();
}

void ImGuiWrap() {
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  for (int i = 0; i < kLeavesPerPanel; ++i) {
    ImGui::Dummy(ImVec2(kLeafWidth, kLeafHeight));
    const float next = ImGui::GetItemRectMax().x + spacing + kLeafWidth;
    if (i + 1 < kLeavesPerPanel && next < right) ImGui::SameLine();
  }
}

// The same items in one ImGui frame: 100 child regions of 100 items each.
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
      ImGui::BeginChild("panel", ImVec2(kPanelWidth, kPanelHeight));
      switch (p % 3) {
        case 0:
          ImGuiBoxes();
          break;
        case 1:
          ImGuiGrid();
          break;
        default:
          ImGuiWrap();
          break;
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
