#pragma once
// The filled bar of sliders and progress bars: the style's second nine-part frame ("Bar" parts
// 9 to 17) drawn over the whole widget and cut, not stretched, to the filled part by the
// renderer's scissor.

#include <cstdint>

#include "platform/widget_render.h"

namespace tsr {

class WidgetDrawContext;
class WidgetStyle;

// The filled part of [minimum, maximum] at `current` (clamped, the minimum winning) over the
// rectangle `r`, from the far end when `flipped`; an empty rectangle when nothing is filled.
WidgetRect FilledBarRect(const WidgetRect& r, float minimum, float maximum, float current,
                         bool vertical, bool flipped);

// The background frame (parts 0 to 8) of `state` over `r`.
void DrawBackgroundFrame(WidgetDrawContext& context, const WidgetRect& r, const WidgetStyle& style,
                         int32_t state, uint32_t colour);
// The bar frame of `state` over `r`, cut to `bar`.
void DrawBarFrame(WidgetDrawContext& context, const WidgetRect& r, const WidgetStyle& style,
                  int32_t state, uint32_t colour, const WidgetRect& bar);

}  // namespace tsr
