#pragma once
// The thick-line writer of the widget draw context: six vertices (two triangles) per segment,
// mitred at the joints, with the distance along the line and across it for the line shader.
//
//   WidgetVertex out[6 * 3];
//   WriteThickLine(out, points, 4, false, colour, width * 0.5f, 1.0f, origin, uv);

#include <cstdint>

#include "platform/widget_render.h"
#include "system/math/math_types.h"

namespace tsr {

// The longest line WriteShortThickLine takes, in segments.
inline constexpr uint32_t kShortLineSegments = 4;

// Writes the line through `count` points (at least 2), closed back to the first when `closed`,
// `half_width` wide on each side, its points scaled by `scale` and moved by `offset`; `uv` is
// the u across and the v per pixel along it. `out` has room for 6 vertices per segment (count
// segments when closed, count - 1 when not), and the segments fit one batch.
void WriteThickLine(WidgetVertex* out, const Vector2* points, uint32_t count, bool closed,
                    uint32_t colour, float half_width, float scale, const Vector2& offset,
                    const float (&uv)[2]);

// The two ways WriteThickLine takes, which write the same vertices to the bit: any line through
// arrays of four-lane steps in memory, and, where the processor has 256-bit vectors
// (lanes::HasWideVectors), lines of at most kShortLineSegments segments in registers (through
// memory, every step would read back what the step before had just stored, across store
// boundaries the processor cannot forward from).
void WriteLongThickLine(WidgetVertex* out, const Vector2* points, uint32_t count, bool closed,
                        uint32_t colour, float half_width, float scale, const Vector2& offset,
                        const float (&uv)[2]);
void WriteShortThickLine(WidgetVertex* out, const Vector2* points, uint32_t count, bool closed,
                         uint32_t colour, float half_width, float scale, const Vector2& offset,
                         const float (&uv)[2]);

}  // namespace tsr
