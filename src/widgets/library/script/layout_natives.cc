#include "widgets/library/script/layout_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "scriptapi/native_limit.h"
#include "widgets/library/layout/box_layout_widgets.h"
#include "widgets/library/layout/grid_layout_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

template <class Kind>
Kind* KindArg(const ScriptArgs* args) {
  return ItemCast<Kind>(WidgetArg(args, 0));
}

// The fill origin of either box layout.
template <class Layout>
bool WithBoxLayout(const ScriptArgs* args, auto&& action) {
  if (auto* layout = KindArg<Layout>(args)) {
    action(*layout);
    return true;
  }
  return false;
}

void GetFillOrigin(ScriptArgs* args, Funct* funct) {
  auto write = [&](auto& layout) { SetIntResult(funct->result, layout.GetFillOrigin()); };
  if (!WithBoxLayout<HorizontalLayoutWidget>(args, write)) {
    WithBoxLayout<VerticalLayoutWidget>(args, write);
  }
}

void SetFillOrigin(ScriptArgs* args, Funct* funct) {
  auto store = [&](auto& layout) { layout.SetFillOrigin(GetIntArg(args, 1)); };
  if (!WithBoxLayout<HorizontalLayoutWidget>(args, store)) {
    WithBoxLayout<VerticalLayoutWidget>(args, store);
  }
}

void GetRowFillWeight(ScriptArgs* args, Funct* funct) {
  if (auto* grid = KindArg<GridLayoutWidget>(args)) {
    SetFloatResult(funct->result, grid->GetRowFillWeight(GetIntArg(args, 1)));
  }
}

void GetColumnFillWeight(ScriptArgs* args, Funct* funct) {
  if (auto* grid = KindArg<GridLayoutWidget>(args)) {
    SetFloatResult(funct->result, grid->GetColumnFillWeight(GetIntArg(args, 1)));
  }
}

void SetRowFillWeight(ScriptArgs* args, Funct* funct) {
  auto* grid = KindArg<GridLayoutWidget>(args);
  if (grid == nullptr) return;
  const int32_t index = GetIntArg(args, 1);
  if (index > kMaxGridFillIndex) {
    return RaiseNativeLimit("GridLayoutWidget.SetRowFillWeight", "index", index, kMaxGridFillIndex);
  }
  grid->SetRowFillWeight(index, GetFloatArg(args, 2));
}

void SetColumnFillWeight(ScriptArgs* args, Funct* funct) {
  auto* grid = KindArg<GridLayoutWidget>(args);
  if (grid == nullptr) return;
  const int32_t index = GetIntArg(args, 1);
  if (index > kMaxGridFillIndex) {
    return RaiseNativeLimit("GridLayoutWidget.SetColumnFillWeight", "index", index,
                            kMaxGridFillIndex);
  }
  grid->SetColumnFillWeight(index, GetFloatArg(args, 2));
}

constexpr LibraryNative kGridLayoutTable[] = {
    {"GetRowFillWeight", GetRowFillWeight},
    {"GetColumnFillWeight", GetColumnFillWeight},
    {"SetRowFillWeight", SetRowFillWeight},
    {"SetColumnFillWeight", SetColumnFillWeight},
};

constexpr LibraryNative kBoxLayoutTable[] = {
    {"GetFillOrigin", GetFillOrigin},
    {"SetFillOrigin", SetFillOrigin},
};

}  // namespace

constinit const std::span<const LibraryNative> kBoxLayoutNatives = kBoxLayoutTable;
constinit const std::span<const LibraryNative> kGridLayoutNatives = kGridLayoutTable;

}  // namespace tsr
