#pragma once
// RecordingPoseExecutor: decodes every command of the streams it is given, for tests that check
// what a graph appended.

#include <cstdint>
#include <vector>

#include "animation/pose/pose_executor.h"

namespace tsr {

struct RecordedAnimCommand {
  uint8_t type;
  // The whole command as appended (its size by type), header included.
  std::vector<uint8_t> bytes;

  float FloatAt(uint32_t offset) const;
  uint32_t WordAt(uint32_t offset) const;
};

class RecordingPoseExecutor : public PoseExecutor {
 public:
  bool Execute(const AnimCommandStream& stream, const PoseExecutorInput& input,
               std::vector<AnimBonePose>& poses) override;

  // The commands of every stream executed so far, in order.
  std::vector<RecordedAnimCommand> commands;
  uint32_t streams = 0;
};

}  // namespace tsr
