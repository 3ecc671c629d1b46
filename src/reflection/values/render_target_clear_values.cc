/*
 * Fills a record the caller owns and returns that same record. The short form forwards to the
 * depth form, so all fields are assigned in one place.
 */
#include "reflection/values/render_target_clear_values.h"

namespace tsr {

RenderTargetClearValues& MakeClearValues(RenderTargetClearValues& record, const Vector4& color) {
  return MakeClearValuesDepth(record, color, 1.0f);
}

RenderTargetClearValues& MakeClearValuesDepth(RenderTargetClearValues& record, const Vector4& color,
                                              float depth) {
  record.color[0] = color.x;
  record.color[1] = color.y;
  record.color[2] = color.z;
  record.color[3] = color.w;
  record.depth = depth;
  record.stencil = 0;
  return record;
}

}  // namespace tsr
