/*
 * Evaluates a command stream on a stack of poses, one vector of bone poses per entry. Execute
 * clears the state of the previous stream, then hands each command to a helper that pushes, merges
 * or copies entries; the entry on top at the end is the result. Saved buffers and times live for
 * one stream, while the dropped and passed-through counts add up over the executor's life.
 */
#include "animation/pose/reference_pose_executor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/resource/anim_data.h"
#include "animation/stream/anim_command_stream.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {

namespace {

// Copies the bytes, so the field needs no alignment. Offsets count from the command's start, and
// the operands read by Execute begin at byte 8, after the header.
uint32_t ReadU32(const uint8_t* command, uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, command + offset, sizeof(value));
  return value;
}

float ReadF32(const uint8_t* command, uint32_t offset) {
  float value;
  std::memcpy(&value, command + offset, sizeof(value));
  return value;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// A weight of 0 gives `from` and 1 gives `to`; the rotation turns along the arc while the
// translation moves in a straight line.
BonePose BlendPose(const BonePose& from, const BonePose& to, float t) {
  BonePose out;
  Quaternion::Slerp(from.rotation, out.rotation, to.rotation, t);
  out.translation = Lerp(from.translation, to.translation, t);
  return out;
}

// The track's pose at `time`, between the keys around it (the end keys outside them).
BonePose SampleTrack(const AnimBoneTrack& track, float time) {
  const std::vector<AnimBoneKey>& keys = track.keys;
  // Finds the first key later than `time`, which needs sorted keys and at least one of them. With
  // keys at 0, 1 and 3, time 1.5 falls between 1 and 3 and gives t = 0.5 / 2 = 0.25. A time
  // exactly on a key makes that key `before`, with t = 0, or returns it directly when it is the
  // last.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const AnimBoneKey& key) { return t < key.time; });
  if (after == keys.begin()) return {keys.front().rotation, keys.front().position};
  if (after == keys.end()) return {keys.back().rotation, keys.back().position};
  const AnimBoneKey& before = *(after - 1);
  const float span = after->time - before.time;
  const float t = span > 0.0f ? (time - before.time) / span : 0.0f;
  return BlendPose({before.rotation, before.position}, {after->rotation, after->position}, t);
}

}  // namespace

// Only the depth goes back to zero: the vectors in stack_ stay, so Push can reuse their memory for
// the next stream.
void ReferencePoseExecutor::Reset(uint32_t bone_count) {
  bone_count_ = bone_count;
  depth_ = 0;
  scopes_.clear();
  buffers_.clear();
  times_.clear();
}

// Gives the new top entry, or null at the depth cap, which callers must check. The pointer holds
// only until the next Push, since growing stack_ can move its entries.
std::vector<BonePose>* ReferencePoseExecutor::Push() {
  if (depth_ >= kMaxPoseDepth) {
    ++dropped_;
    return nullptr;
  }
  if (stack_.size() <= depth_) stack_.emplace_back();
  std::vector<BonePose>& pose = stack_[depth_++];
  // A reused entry still holds the poses of an earlier use, so every bone is set back to the
  // default.
  pose.assign(bone_count_, BonePose{});
  return &pose;
}

// The skeleton keeps no local bind pose yet: every bone's bind pose is the identity.
void ReferencePoseExecutor::PushBind() {
  Push();
}

// Pushes an entry even when the animation is missing, so a later blend still finds its operand.
// Bones without keys keep the default pose, and tracks for bones outside the skeleton are skipped.
void ReferencePoseExecutor::Sample(const AnimData* animation, float time) {
  std::vector<BonePose>* pose = Push();
  if (pose == nullptr || animation == nullptr) return;
  for (const AnimBoneTrack& track : animation->tracks) {
    if (track.bone < bone_count_ && !track.keys.empty()) {
      (*pose)[track.bone] = SampleTrack(track, time);
    }
  }
}

// Writes the result into the earlier entry and drops the later one, so the depth falls by one.
// With weight 0.25, translations of 0 and 4 blend to 1.
void ReferencePoseExecutor::BlendTop(float weight) {
  if (depth_ < 2) {
    ++dropped_;
    return;
  }
  std::vector<BonePose>& later = stack_[depth_ - 1];
  std::vector<BonePose>& earlier = stack_[depth_ - 2];
  for (uint32_t bone = 0; bone < bone_count_; ++bone) {
    earlier[bone] = BlendPose(earlier[bone], later[bone], weight);
  }
  --depth_;
}

// Turns the innermost scope's normalized time into a time in the animation; without a scope it
// starts from 0. For length 2, a normalized 2.25 gives 0.5 when looped and 2 when clamped. A
// looped -0.25 has its negative remainder raised to 0.75, which gives 1.5.
float ReferencePoseExecutor::ScopeTime(bool looped, float length) const {
  const float normalized = scopes_.empty() ? 0.0f : scopes_.back().time;
  if (looped) {
    float phase = std::fmod(normalized, 1.0f);
    if (phase < 0.0f) phase += 1.0f;
    return phase * length;
  }
  return std::clamp(normalized, 0.0f, 1.0f) * length;
}

bool ReferencePoseExecutor::Execute(const AnimCommandStream& stream, const PoseExecutorInput& input,
                                    std::vector<BonePose>& poses) {
  Reset(input.skeleton ? static_cast<uint32_t>(input.skeleton->GetBoneCount()) : 0);
  animations_ = input.animations;
  AnimCommandReader reader(stream);
  while (const uint8_t* command = reader.Next()) {
    const uint8_t type = AnimCommandStream::TypeOf(command);
    switch (type) {
      case EmptyPose:
      case BindPose:
        PushBind();
        break;
      case SampleAnimation:
      case SampleNormalizedLooped:
      case SampleNormalizedClamped: {
        const AnimData* animation =
            animations_ ? animations_->GetAnimation(ReadU32(command, 8)) : nullptr;
        const float length = animation ? animation->length : 0.0f;
        // SampleAnimation carries its own time at byte 12; the two normalized types take theirs
        // from the time scope.
        const float time = type == SampleAnimation
                               ? ReadF32(command, 12)
                               : ScopeTime(type == SampleNormalizedLooped, length);
        Sample(animation, time);
        break;
      }
      case Blend:
        BlendTop(ReadF32(command, 8));
        break;
      case BufferSave: {
        if (depth_ == 0 || buffers_.size() >= kMaxSavedBuffers) {
          ++dropped_;
          break;
        }
        const uint32_t id = ReadU32(command, 8);
        auto it = std::find_if(buffers_.begin(), buffers_.end(),
                               [id](const auto& saved) { return saved.id == id; });
        if (it == buffers_.end()) it = buffers_.insert(buffers_.end(), {id, {}});
        // Copies the top pose and leaves it on the stack; saving again under the same id replaces
        // the earlier copy.
        it->value = stack_[depth_ - 1];
        break;
      }
      case BufferUse: {
        const uint32_t id = ReadU32(command, 8);
        auto it = std::find_if(buffers_.begin(), buffers_.end(),
                               [id](const auto& saved) { return saved.id == id; });
        // Push touches stack_ and not buffers_, so the iterator found above stays valid. An id
        // that was not saved leaves the default pose on the stack.
        std::vector<BonePose>* pose = Push();
        if (pose != nullptr && it != buffers_.end()) *pose = it->value;
        break;
      }
      case TimePush:
        if (scopes_.size() < kMaxTimeScopes) {
          scopes_.push_back({ReadF32(command, 8), ReadF32(command, 12)});
        } else {
          ++dropped_;
        }
        break;
      case TimePop:
        if (!scopes_.empty()) scopes_.pop_back();
        break;
      case TimeSave: {
        if (scopes_.empty() || times_.size() >= kMaxSavedBuffers) {
          ++dropped_;
          break;
        }
        const uint32_t id = ReadU32(command, 8);
        auto it = std::find_if(times_.begin(), times_.end(),
                               [id](const auto& saved) { return saved.id == id; });
        if (it == times_.end()) it = times_.insert(times_.end(), {id, 0.0f});
        it->value = scopes_.back().time;
        break;
      }
      case TimeUse: {
        const uint32_t id = ReadU32(command, 8);
        auto it = std::find_if(times_.begin(), times_.end(),
                               [id](const auto& saved) { return saved.id == id; });
        if (it != times_.end() && !scopes_.empty()) {
          // Overwrites the innermost scope's time, so normalized samples that follow in that scope
          // use the saved one.
          scopes_.back().time = it->value;
        } else {
          ++dropped_;
        }
        break;
      }
      default:
        // The bound keeps an unknown type from counting outside passed_.
        if (type < kAnimCommandTypeLimit) ++passed_[type];
        break;
    }
  }
  if (depth_ == 0) {
    poses.assign(bone_count_, BonePose{});
    return false;
  }
  // Only the top entry is given; entries left below it are ignored.
  poses = stack_[depth_ - 1];
  return true;
}

}  // namespace tsr
