/*
 * Adapts script calls to the scroll layout widget. Setters are plain natives that find the widget
 * in argument 0, while the position getters are managed natives that receive the instance
 * separately and answer through output arguments. Positions exist in two forms, the scroll
 * position and pixels, each with its own getter and setter.
 */
#include "widgets/library/script/scroll_layout_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "widgets/library/scroll/scroll_layout_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

ScrollLayoutWidget* ScrollArg(const ScriptArgs* args) {
  return ItemCast<ScrollLayoutWidget>(WidgetArg(args, 0));
}

ScrollLayoutWidget* ScrollOf(Instance* instance) {
  return ItemCast<ScrollLayoutWidget>(WidgetOfInstance(instance));
}

void ScrollToView(ScriptArgs* args, Funct* funct) {
  WidgetRect rect;
  // The || chain stops at the first rejected number, so the widget scrolls only when all four are
  // finite.
  if (!GetFiniteFloatArg(args, 1, "ScrollLayoutWidget.ScrollToView", &rect.x) ||
      !GetFiniteFloatArg(args, 2, "ScrollLayoutWidget.ScrollToView", &rect.y) ||
      !GetFiniteFloatArg(args, 3, "ScrollLayoutWidget.ScrollToView", &rect.width) ||
      !GetFiniteFloatArg(args, 4, "ScrollLayoutWidget.ScrollToView", &rect.height)) {
    return;
  }
  if (ScrollLayoutWidget* scroll = ScrollArg(args)) scroll->ScrollToView(rect);
}

// The instance is not in args here, so the outputs start at index 0, not 1. For a wrong instance
// they are left unwritten.
void GetSliderPos(Instance* instance, ScriptArgs* args, Funct* funct) {
  const ScrollLayoutWidget* scroll = ScrollOf(instance);
  if (scroll == nullptr) return;
  SetFloatOutArg(args, 0, scroll->GetScrollPosition().x);
  SetFloatOutArg(args, 1, scroll->GetScrollPosition().y);
}

void SetSliderPos(ScriptArgs* args, Funct* funct) {
  Vector2 position;
  if (!GetFiniteFloatArg(args, 1, "ScrollLayoutWidget.SetSliderPos", &position.x) ||
      !GetFiniteFloatArg(args, 2, "ScrollLayoutWidget.SetSliderPos", &position.y)) {
    return;
  }
  if (ScrollLayoutWidget* scroll = ScrollArg(args)) {
    // The script controls only the flag from argument 3; the last parameter is fixed to false.
    scroll->SetScrollPosition(position, GetBoolArg(args, 3), false);
  }
}

void GetSliderPosPixels(Instance* instance, ScriptArgs* args, Funct* funct) {
  ScrollLayoutWidget* scroll = ScrollOf(instance);
  if (scroll == nullptr) return;
  // Taken once, so both outputs come from the same reading.
  const Vector2 pixels = scroll->GetScrollPixels();
  SetFloatOutArg(args, 0, pixels.x);
  SetFloatOutArg(args, 1, pixels.y);
}

void SetSliderPosPixels(ScriptArgs* args, Funct* funct) {
  Vector2 pixels;
  if (!GetFiniteFloatArg(args, 1, "ScrollLayoutWidget.SetSliderPosPixels", &pixels.x) ||
      !GetFiniteFloatArg(args, 2, "ScrollLayoutWidget.SetSliderPosPixels", &pixels.y)) {
    return;
  }
  if (ScrollLayoutWidget* scroll = ScrollArg(args))
    scroll->SetScrollPixels(pixels, GetBoolArg(args, 3));
}

// The function's signature selects the LibraryNative constructor: the two getters, with their
// extra Instance parameter, become managed entries and the rest plain ones.
constexpr LibraryNative kScrollLayoutTable[] = {
    {"ScrollToView", ScrollToView},
    {"GetSliderPos", GetSliderPos},
    {"SetSliderPos", SetSliderPos},
    {"GetSliderPosPixels", GetSliderPosPixels},
    {"SetSliderPosPixels", SetSliderPosPixels},
};

}  // namespace

constinit const std::span<const LibraryNative> kScrollLayoutNatives = kScrollLayoutTable;

}  // namespace tsr
