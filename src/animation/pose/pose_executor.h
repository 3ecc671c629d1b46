#pragma once
// The pose executor: the service that turns a finished pose command stream into one local pose
// per bone. The program that drives animation installs one (the reference evaluator); tests
// install the recording one.
//
//   ReferencePoseExecutor executor;
//   PoseExecutor* previous = SetPoseExecutor(&executor);
//   GetPoseExecutor()->Execute(stream, input, poses);

#include <cstdint>
#include <vector>

#include "system/math/math_types.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {

class AnimCommandStream;
struct AnimData;

// Where sampled animations come from: the instance's anim set, by flat index.
class AnimPoseSource {
 public:
  virtual ~AnimPoseSource() = default;
  // The animation at `flat_index`, or null.
  virtual const AnimData* GetAnimation(uint32_t flat_index) const = 0;
};

struct PoseExecutorInput {
  // The bones (and their bind pose); none gives an empty pose.
  const Skeleton* skeleton = nullptr;
  const AnimPoseSource* animations = nullptr;
};

class PoseExecutor {
 public:
  virtual ~PoseExecutor() = default;
  // Runs the stream; `poses` receives one local pose per bone. False when the stream left no
  // pose of its own (the bind pose is given then).
  virtual bool Execute(const AnimCommandStream& stream, const PoseExecutorInput& input,
                       std::vector<BonePose>& poses) = 0;
};

PoseExecutor* GetPoseExecutor();
// Installs `executor` (null for none) and returns the previous one.
PoseExecutor* SetPoseExecutor(PoseExecutor* executor);

}  // namespace tsr
