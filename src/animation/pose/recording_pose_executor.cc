/*
 * Copies each command of a stream into a list that grows from one execution to the next, without
 * evaluating any pose. FloatAt and WordAt then read 4-byte fields at byte offsets counted from the
 * command's start.
 */
#include "animation/pose/recording_pose_executor.h"

#include <cstring>

#include "animation/stream/anim_command_stream.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {

float RecordedAnimCommand::FloatAt(uint32_t offset) const {
  float value = 0.0f;
  // A field that does not fit reads as 0: in an 8-byte command, offset 5 would need 9 bytes.
  if (offset + sizeof(value) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

uint32_t RecordedAnimCommand::WordAt(uint32_t offset) const {
  uint32_t value = 0;
  if (offset + sizeof(value) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

bool RecordingPoseExecutor::Execute(const AnimCommandStream& stream, const PoseExecutorInput& input,
                                    std::vector<BonePose>& poses) {
  ++streams;
  AnimCommandReader reader(stream);
  while (const uint8_t* command = reader.Next()) {
    const uint8_t type = AnimCommandStream::TypeOf(command);
    // A type without a known size is recorded by its first 8 bytes.
    const uint32_t size = AnimCommandSize(type) ? AnimCommandSize(type) : 8;
    commands.push_back({type, std::vector<uint8_t>(command, command + size)});
  }
  poses.assign(input.skeleton ? input.skeleton->GetBoneCount() : 0, BonePose{});
  return true;
}

}  // namespace tsr
