#pragma once
// RecordingDecalRenderer: the decal renderer for tests. Every queued command is also kept as a
// copy with its pass and key, in filing order, and allocations are counted.
//
//   RecordingDecalRenderer decals;
//   view.decal_renderer = &decals;
//   DrawDecalList(view, kDecalPassMain, transform, list, 0);
//   EXPECT_EQ(decals.queued[0].command.flags, kDecalCommandFlags);

#include <cstdint>
#include <vector>

#include "visual/render/decal_renderer.h"

namespace tsr {

class RecordingDecalRenderer : public DecalRenderer {
 public:
  struct Queued {
    uint32_t pass;
    uint64_t key;
    DecalDrawCommand command;
  };

  void BeginFrame() override;
  DecalDrawCommand* AllocateCommand(uint32_t pass) override;
  void QueueCommand(uint32_t pass, uint64_t key, const DecalDrawCommand* command) override;

  // Since the last BeginFrame.
  std::vector<Queued> queued;
  uint32_t commands_allocated = 0;
};

}  // namespace tsr
