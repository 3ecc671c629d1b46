#pragma once
// The diagnostic draw tools the script API sets up at start-up beside its registrators: the
// script VM's statistics and the resource render statistics. Both are static objects, listed
// in that order from start-up until exit.

#include "visual/diag/diag_draw_tool.h"

namespace tsr {

// Draws the main script VM's statistics; nothing while there is no main VM.
class ProfilerStats final : public DiagDrawTool {
 public:
  void Draw(void* arg_1, void* arg_2, void* arg_3) override;
};

// Its place in the list is kept; it draws nothing.
class ResourceRenderStats final : public DiagDrawTool {
 public:
  void Draw(void* /*arg_1*/, void* /*arg_2*/, void* /*arg_3*/) override {}
};

namespace API {

// Named here so that a program naming them keeps the start-up objects (see script_enums.h).
extern ProfilerStats ProfilerStatsTool;
extern ResourceRenderStats ResourceRenderStatsTool;

}  // namespace API

}  // namespace tsr
