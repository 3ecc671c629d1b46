#pragma once
// The rendered-mesh statistics: a process-wide counter the renderer raises per mesh drawn, and
// the diagnostic tool, listed once from start-up, whose Draw starts the next frame's count.

#include <atomic>
#include <cstdint>

#include "visual/diag/diag_draw_tool.h"

namespace tsr {

// Meshes rendered since the tool last drew.
std::atomic<uint32_t>& RenderedMeshCount();

class RenderMeshStats final : public DiagDrawTool {
 public:
  // Resets the counter to 0; draws nothing.
  void Draw(void* arg_1, void* arg_2, void* arg_3) override;
};

}  // namespace tsr
