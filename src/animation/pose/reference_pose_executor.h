#pragma once
// ReferencePoseExecutor: a plain skeleton pose evaluator. It keeps a stack of local poses:
// empty, bind and sampled poses push one, a blend merges the two latest towards the more recent
// by its weight, buffers save and reuse poses, and time scopes give the normalized samples
// their time. Command types it does not evaluate pass the pose through and are counted.

#include <cstdint>
#include <vector>

#include "animation/pose/pose_executor.h"
#include "animation/stream/anim_command_type.h"

namespace tsr {

class ReferencePoseExecutor : public PoseExecutor {
 public:
  // Caps on what one stream may build up.
  static constexpr uint32_t kMaxPoseDepth = 64;
  static constexpr uint32_t kMaxTimeScopes = 64;
  static constexpr uint32_t kMaxSavedBuffers = 32;

  bool Execute(const AnimCommandStream& stream, const PoseExecutorInput& input,
               std::vector<AnimBonePose>& poses) override;

  // Commands of each type met but not evaluated (passed through) so far.
  uint32_t PassedThrough(uint8_t type) const {
    return type < kAnimCommandTypeLimit ? passed_[type] : 0;
  }
  // Commands dropped for a cap or a missing operand (a blend of one pose, say).
  uint32_t Dropped() const { return dropped_; }

 private:
  struct TimeScope {
    float time;
    float step;
  };
  template <class T>
  struct Saved {
    uint32_t id;
    T value;
  };

  void Reset(uint32_t bone_count);
  std::vector<AnimBonePose>* Push();
  void PushBind();
  void Sample(const AnimData* animation, float time);
  void BlendTop(float weight);
  float ScopeTime(bool looped, float length) const;

  uint32_t bone_count_ = 0;
  const AnimPoseSource* animations_ = nullptr;
  std::vector<std::vector<AnimBonePose>> stack_;
  uint32_t depth_ = 0;
  std::vector<TimeScope> scopes_;
  std::vector<Saved<std::vector<AnimBonePose>>> buffers_;
  std::vector<Saved<float>> times_;
  uint32_t passed_[kAnimCommandTypeLimit] = {};
  uint32_t dropped_ = 0;
};

}  // namespace tsr
