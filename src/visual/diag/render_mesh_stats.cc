/*
 * Holds the mesh count in a function-local static, usable even before the tool object below is
 * constructed.
 */
#include "visual/diag/render_mesh_stats.h"

namespace tsr {

std::atomic<uint32_t>& RenderedMeshCount() {
  static std::atomic<uint32_t> count{0};
  return count;
}

void RenderMeshStats::Draw(void*, void*, void*) {
  RenderedMeshCount().store(0, std::memory_order_relaxed);
}

namespace {
RenderMeshStats g_render_mesh_stats;
}  // namespace

}  // namespace tsr
