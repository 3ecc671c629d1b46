/*
 * Adapts script calls to the box, grid, scale and size layout widgets. Argument 0 is cast to the
 * layout kind, and on a mismatch the native returns without touching funct->result. The two box
 * layouts share one pair of natives that tries each kind in turn, while the size layout's limits
 * share four templates that take the limit as a template argument. Float arguments must be finite
 * before they reach a widget, and the grid setters also cap the index.
 */
#include "widgets/library/script/layout_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "scriptapi/native_limit.h"
#include "widgets/library/layout/box_layout_widgets.h"
#include "widgets/library/layout/grid_layout_widget.h"
#include "widgets/library/layout/scale_widget.h"
#include "widgets/library/layout/size_layout_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

// Null when argument 0 is not a widget of this kind. Callers turn that into a silent return, so a
// getter leaves the result as it was.
template <class Kind>
Kind* LayoutKindArg(const ScriptArgs* args) {
  return ItemCast<Kind>(WidgetArg(args, 0));
}

// The fill origin of either box layout.
template <class Layout>
bool WithBoxLayout(const ScriptArgs* args, auto&& action) {
  // The return value tells only whether the cast matched, so the caller knows whether to try the
  // other box layout. The action runs at most once per call.
  if (auto* layout = LayoutKindArg<Layout>(args)) {
    action(*layout);
    return true;
  }
  return false;
}

void GetFillOrigin(ScriptArgs* args, Funct* funct) {
  // The auto& parameter lets one lambda be compiled for both layout classes. The horizontal layout
  // is tried first; the second return value is ignored because a widget of neither kind simply
  // needs no action.
  auto write = [&](auto& layout) { SetIntResult(funct->result, layout.GetFillOrigin()); };
  if (!WithBoxLayout<HorizontalLayoutWidget>(args, write)) {
    WithBoxLayout<VerticalLayoutWidget>(args, write);
  }
}

void SetFillOrigin(ScriptArgs* args, Funct* funct) {
  // The argument is read inside the lambda, so it is fetched only once a layout has matched.
  auto store = [&](auto& layout) { layout.SetFillOrigin(GetIntArg(args, 1)); };
  if (!WithBoxLayout<HorizontalLayoutWidget>(args, store)) {
    WithBoxLayout<VerticalLayoutWidget>(args, store);
  }
}

// The index goes to the grid as given. The cap in the setters is not needed here, since it exists
// for the growth that storing a weight causes.
void GetRowFillWeight(ScriptArgs* args, Funct* funct) {
  if (auto* grid = LayoutKindArg<GridLayoutWidget>(args)) {
    SetFloatResult(funct->result, grid->GetRowFillWeight(GetIntArg(args, 1)));
  }
}

void GetColumnFillWeight(ScriptArgs* args, Funct* funct) {
  if (auto* grid = LayoutKindArg<GridLayoutWidget>(args)) {
    SetFloatResult(funct->result, grid->GetColumnFillWeight(GetIntArg(args, 1)));
  }
}

// Checks in the order grid, index, weight. With a wrong instance it returns before either argument
// is examined, so no error is raised; SetScale and SetLimit check their number first instead.
void SetRowFillWeight(ScriptArgs* args, Funct* funct) {
  auto* grid = LayoutKindArg<GridLayoutWidget>(args);
  if (grid == nullptr) return;
  const int32_t index = GetIntArg(args, 1);
  // The cap itself is allowed: 65535 goes on to the weight, while 65536 raises the limit error and
  // the grid is left unchanged.
  if (index > kMaxGridFillIndex) {
    return RaiseNativeLimit("GridLayoutWidget.SetRowFillWeight", "index", index, kMaxGridFillIndex);
  }
  float weight = 0.0f;
  if (!GetFiniteFloatArg(args, 2, "GridLayoutWidget.SetRowFillWeight", &weight)) return;
  grid->SetRowFillWeight(index, weight);
}

// Keeps the same order and cap as SetRowFillWeight. The native's name is spelled out in both error
// calls, so renaming it means changing both strings as well as the table row.
void SetColumnFillWeight(ScriptArgs* args, Funct* funct) {
  auto* grid = LayoutKindArg<GridLayoutWidget>(args);
  if (grid == nullptr) return;
  const int32_t index = GetIntArg(args, 1);
  if (index > kMaxGridFillIndex) {
    return RaiseNativeLimit("GridLayoutWidget.SetColumnFillWeight", "index", index,
                            kMaxGridFillIndex);
  }
  float weight = 0.0f;
  if (!GetFiniteFloatArg(args, 2, "GridLayoutWidget.SetColumnFillWeight", &weight)) return;
  grid->SetColumnFillWeight(index, weight);
}

constexpr LibraryNative kGridLayoutTable[] = {
    {"GetRowFillWeight", GetRowFillWeight},
    {"GetColumnFillWeight", GetColumnFillWeight},
    {"SetRowFillWeight", SetRowFillWeight},
    {"SetColumnFillWeight", SetColumnFillWeight},
};

void SetScaleMode(ScriptArgs* args, Funct* funct) {
  if (auto* scale = LayoutKindArg<ScaleWidget>(args)) scale->SetScaleMode(GetIntArg(args, 1));
}

void GetScaleMode(ScriptArgs* args, Funct* funct) {
  if (auto* scale = LayoutKindArg<ScaleWidget>(args))
    SetIntResult(funct->result, scale->GetScaleMode());
}

// A value that is not finite ends the native before the widget is looked up, so the stored scale
// stays as it was.
void SetScale(ScriptArgs* args, Funct* funct) {
  float value = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "ScaleWidget.SetScale", &value)) return;
  if (auto* scale = LayoutKindArg<ScaleWidget>(args)) scale->SetScale(value);
}

void GetScale(ScriptArgs* args, Funct* funct) {
  if (auto* scale = LayoutKindArg<ScaleWidget>(args))
    SetFloatResult(funct->result, scale->GetScale());
}

constexpr LibraryNative kScaleTable[] = {
    {"SetScaleMode", SetScaleMode},
    {"GetScaleMode", GetScaleMode},
    {"SetScale", SetScale},
    {"GetScale", GetScale},
};

// A native's signature has no place for the limit, so it is fixed at compile time. Each
// instantiation is a separate function that the table can point to, and the script passes only the
// on/off flag.
template <SizeLayoutWidget::Limit kLimit>
void EnableLimit(ScriptArgs* args, Funct* funct) {
  if (auto* size = LayoutKindArg<SizeLayoutWidget>(args))
    size->EnableLimit(kLimit, GetBoolArg(args, 1));
}

// The native that sets the limit, for its errors.
constexpr const char* SetLimitNative(SizeLayoutWidget::Limit limit) {
  switch (limit) {
    case SizeLayoutWidget::kWidthOverride:
      return "SizeLayoutWidget.SetWidthOverride";
    case SizeLayoutWidget::kHeightOverride:
      return "SizeLayoutWidget.SetHeightOverride";
    case SizeLayoutWidget::kMinWidth:
      return "SizeLayoutWidget.SetMinDesiredWidth";
    case SizeLayoutWidget::kMinHeight:
      return "SizeLayoutWidget.SetMinDesiredHeight";
    case SizeLayoutWidget::kMaxWidth:
      return "SizeLayoutWidget.SetMaxDesiredWidth";
    case SizeLayoutWidget::kMaxHeight:
      return "SizeLayoutWidget.SetMaxDesiredHeight";
    // Of the limits in the table, only kAspectRatio arrives here. A newly added limit needs its
    // own case, or its errors would name SetAspectRatio.
    default:
      return "SizeLayoutWidget.SetAspectRatio";
  }
}

// Passes on the value only and makes no EnableLimit call; scripts have a separate native for the
// switch.
template <SizeLayoutWidget::Limit kLimit>
void SetLimit(ScriptArgs* args, Funct* funct) {
  float value = 0.0f;
  if (!GetFiniteFloatArg(args, 1, SetLimitNative(kLimit), &value)) return;
  if (auto* size = LayoutKindArg<SizeLayoutWidget>(args)) size->SetLimitValue(kLimit, value);
}

// Reads the value without asking whether the limit is enabled; IsLimit answers that.
template <SizeLayoutWidget::Limit kLimit>
void GetLimit(ScriptArgs* args, Funct* funct) {
  if (auto* size = LayoutKindArg<SizeLayoutWidget>(args)) {
    SetFloatResult(funct->result, size->GetLimitValue(kLimit));
  }
}

template <SizeLayoutWidget::Limit kLimit>
void IsLimit(ScriptArgs* args, Funct* funct) {
  if (auto* size = LayoutKindArg<SizeLayoutWidget>(args)) {
    SetBoolResult(funct->result, size->IsLimitEnabled(kLimit));
  }
}

// Takes no limit parameter, because the widget answers for the child's width as a whole. The
// height has its own twin below.
void IsChildDesiredWidthClamped(ScriptArgs* args, Funct* funct) {
  if (auto* size = LayoutKindArg<SizeLayoutWidget>(args)) {
    SetBoolResult(funct->result, size->IsChildWidthClamped());
  }
}

void IsChildDesiredHeightClamped(ScriptArgs* args, Funct* funct) {
  if (auto* size = LayoutKindArg<SizeLayoutWidget>(args)) {
    SetBoolResult(funct->result, size->IsChildHeightClamped());
  }
}

using L = SizeLayoutWidget;
// Seven limits with four natives each give 28 rows, and the two clamp queries make 30. The script
// name and the limit constant in a row are matched by hand: a wrong constant would compile and
// quietly act on another limit.
constexpr LibraryNative kSizeLayoutTable[] = {
    {"EnableWidthOverride", EnableLimit<L::kWidthOverride>},
    {"EnableHeightOverride", EnableLimit<L::kHeightOverride>},
    {"EnableMinDesiredWidth", EnableLimit<L::kMinWidth>},
    {"EnableMinDesiredHeight", EnableLimit<L::kMinHeight>},
    {"EnableMaxDesiredWidth", EnableLimit<L::kMaxWidth>},
    {"EnableMaxDesiredHeight", EnableLimit<L::kMaxHeight>},
    {"EnableAspectRatio", EnableLimit<L::kAspectRatio>},
    {"SetWidthOverride", SetLimit<L::kWidthOverride>},
    {"SetHeightOverride", SetLimit<L::kHeightOverride>},
    {"SetMinDesiredWidth", SetLimit<L::kMinWidth>},
    {"SetMinDesiredHeight", SetLimit<L::kMinHeight>},
    {"SetMaxDesiredWidth", SetLimit<L::kMaxWidth>},
    {"SetMaxDesiredHeight", SetLimit<L::kMaxHeight>},
    {"SetAspectRatio", SetLimit<L::kAspectRatio>},
    {"GetWidthOverride", GetLimit<L::kWidthOverride>},
    {"GetHeightOverride", GetLimit<L::kHeightOverride>},
    {"GetMinDesiredWidth", GetLimit<L::kMinWidth>},
    {"GetMinDesiredHeight", GetLimit<L::kMinHeight>},
    {"GetMaxDesiredWidth", GetLimit<L::kMaxWidth>},
    {"GetMaxDesiredHeight", GetLimit<L::kMaxHeight>},
    {"GetAspectRatio", GetLimit<L::kAspectRatio>},
    {"IsWidthOverride", IsLimit<L::kWidthOverride>},
    {"IsHeightOverride", IsLimit<L::kHeightOverride>},
    {"IsMinDesiredWidth", IsLimit<L::kMinWidth>},
    {"IsMinDesiredHeight", IsLimit<L::kMinHeight>},
    {"IsMaxDesiredWidth", IsLimit<L::kMaxWidth>},
    {"IsMaxDesiredHeight", IsLimit<L::kMaxHeight>},
    {"IsAspectRatio", IsLimit<L::kAspectRatio>},
    {"IsChildDesiredWidthClamped", IsChildDesiredWidthClamped},
    {"IsChildDesiredHeightClamped", IsChildDesiredHeightClamped},
};

// One table serves both the horizontal and the vertical class, which works because its natives
// test for either kind.
constexpr LibraryNative kBoxLayoutTable[] = {
    {"GetFillOrigin", GetFillOrigin},
    {"SetFillOrigin", SetFillOrigin},
};

}  // namespace

// These constant-initialised views are ready before start-up code in other source files runs, so a
// registrator may copy one in its constructor.
constinit const std::span<const LibraryNative> kBoxLayoutNatives = kBoxLayoutTable;
constinit const std::span<const LibraryNative> kGridLayoutNatives = kGridLayoutTable;
constinit const std::span<const LibraryNative> kScaleWidgetNatives = kScaleTable;
constinit const std::span<const LibraryNative> kSizeLayoutNatives = kSizeLayoutTable;

}  // namespace tsr
