/*
 * Works out which part of a bar is filled and paints a style's frames for it. The caller passes
 * the rectangle from FilledBarRect to DrawBarFrame, which lays the frame out at full size and lets
 * the scissor hide the rest, so corners keep their shape at any value.
 */
#include "widgets/library/controls/bar_frame.h"

#include <algorithm>

#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

constexpr int32_t kBackgroundParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
constexpr int32_t kBarParts[9] = {9, 10, 11, 16, 17, 12, 15, 14, 13};

}  // namespace

WidgetRect FilledBarRect(const WidgetRect& r, float minimum, float maximum, float current,
                         bool vertical, bool flipped) {
  const float range = maximum - minimum;
  const float filled = std::max(std::min(current, maximum), minimum) - minimum;
  // The negated comparisons also catch values that are not numbers, and an empty range returns
  // before the divisions.
  if (!(range > 0.0f) || !(filled > 0.0f)) return {r.x, r.y, 0.0f, 0.0f};
  WidgetRect bar = r;
  if (vertical) {
    bar.height = filled * r.height / range;
    if (flipped) bar.y = r.y + r.height - bar.height;
  } else {
    // For 50 in a range of 0 to 200, a 100 wide rectangle gives 25; flipped, it starts 75 further
    // right.
    bar.width = filled * r.width / range;
    if (flipped) bar.x = r.x + r.width - bar.width;
  }
  return bar;
}

void DrawBackgroundFrame(WidgetDrawContext& context, const WidgetRect& r, const WidgetStyle& style,
                         int32_t state, uint32_t colour) {
  DrawStyledFrame(context, r, style, state, colour, kBackgroundParts);
}

void DrawBarFrame(WidgetDrawContext& context, const WidgetRect& r, const WidgetStyle& style,
                  int32_t state, uint32_t colour, const WidgetRect& bar) {
  if (!(bar.width > 0.0f) || !(bar.height > 0.0f)) return;
  WidgetRenderInterface* renderer = context.renderer;
  // Earlier batched drawing must go out under the old scissor, and the bar itself before the
  // scissor is put back, hence a flush on either side.
  context.FlushIfPending();
  WidgetRect previous{0.0f, 0.0f, 0.0f, 0.0f};
  if (renderer != nullptr) {
    renderer->SetScissor(previous, context.context_id, IntersectRects(bar, context.clip_rect));
    renderer->ApplyScissor(context.context_id);
  }
  DrawStyledFrame(context, r, style, state, colour, kBarParts);
  context.FlushIfPending();
  if (renderer != nullptr) {
    WidgetRect ignored{0.0f, 0.0f, 0.0f, 0.0f};
    renderer->SetScissor(ignored, context.context_id, previous);
    renderer->ApplyScissor(context.context_id);
  }
}

}  // namespace tsr
