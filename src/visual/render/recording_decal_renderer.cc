/*
 * Records each decal call and forwards it to DecalRenderer, so a test sees the requests while
 * normal behaviour stays.
 */
#include "visual/render/recording_decal_renderer.h"

#include "visual/materials/material.h"

namespace tsr {

void RecordingDecalRenderer::BeginFrame() {
  DecalRenderer::BeginFrame();
  queued.clear();
  commands_allocated = 0;
}

DecalDrawCommand* RecordingDecalRenderer::AllocateCommand(uint32_t pass) {
  ++commands_allocated;
  return DecalRenderer::AllocateCommand(pass);
}

void RecordingDecalRenderer::QueueCommand(uint32_t pass, uint64_t key,
                                          const DecalDrawCommand* command) {
  // A null command is forwarded but not recorded, since there is nothing to copy.
  if (command != nullptr) queued.push_back({pass, key, *command});
  DecalRenderer::QueueCommand(pass, key, command);
}

}  // namespace tsr
