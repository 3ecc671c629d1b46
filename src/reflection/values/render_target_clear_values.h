#pragma once
// What a render target is cleared to: a colour, a depth and a stencil value.
// Widgets that draw into render targets of their own make one on the stack
// and hand it to the renderer when they create or clear a target.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

struct RenderTargetClearValues {
  float color[4];  // red, green, blue, alpha, each in 0..1
  float depth;
  uint32_t stencil;  // always 0
};

// The colour's components as they are (not clamped), depth 1 and stencil 0.
RenderTargetClearValues& MakeClearValues(RenderTargetClearValues& record, const Vector4& color);
// The same with the given depth.
RenderTargetClearValues& MakeClearValuesDepth(RenderTargetClearValues& record, const Vector4& color,
                                              float depth);

}  // namespace tsr
