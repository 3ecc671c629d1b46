#include "widgets/library/script/layout_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "widgets/library/layout/box_layout_widgets.h"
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

constexpr LibraryNative kBoxLayoutTable[] = {
    {"GetFillOrigin", GetFillOrigin},
    {"SetFillOrigin", SetFillOrigin},
};

}  // namespace

constinit const std::span<const LibraryNative> kBoxLayoutNatives = kBoxLayoutTable;

}  // namespace tsr
