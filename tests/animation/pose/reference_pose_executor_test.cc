/*
 * Builds animation command streams by hand and checks what the pose executors make of them. The
 * reference executor works on a stack of poses: samples push, a blend joins the top two, and the
 * result is one pose per skeleton bone. The recording executor keeps the decoded commands instead.
 * The expected numbers come from two linear animations, so they can be worked out by hand.
 */
#include "animation/pose/reference_pose_executor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animation/pose/recording_pose_executor.h"
#include "animation/resource/anim_data.h"
#include "animation/stream/anim_command_stream.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

// A quaternion holds the sine and cosine of half the angle, hence the division by 360 instead of
// 180 when converting to radians.
Quaternion AboutZ(float degrees) {
  const float half = degrees * 3.14159265f / 360.0f;
  return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}

// Bone b of an animation moves along x from `from` to `to` over one second and turns about z
// from 0 to `turn` degrees.
AnimData Linear(float from, float to, float turn) {
  // Positions scale with the bone index, so bone 0 stays at the origin and bone 2 moves twice as
  // far as bone 1. An error in bone order therefore shows in the result.
  AnimData data;
  data.length = 1.0f;
  for (uint16_t bone = 0; bone < 3; ++bone) {
    AnimBoneTrack track;
    track.bone = bone;
    track.keys.push_back({0.0f, AboutZ(0.0f), {from * bone, 0.0f, 0.0f}});
    track.keys.push_back({1.0f, AboutZ(turn), {to * bone, 0.0f, 0.0f}});
    data.tracks.push_back(track);
  }
  return data;
}

// Index 0 is A and index 1 is B. Any other index has no animation and gives null.
class TwoAnimations : public AnimPoseSource {
 public:
  const AnimData* GetAnimation(uint32_t index) const override {
    return index == 0 ? &a : index == 1 ? &b : nullptr;
  }
  AnimData a = Linear(0.0f, 4.0f, 40.0f);
  AnimData b = Linear(2.0f, 6.0f, -80.0f);
};

// Copies exactly four bytes, so the value must be a 32-bit type. Going through memcpy avoids
// writing a float or an integer through a byte pointer cast.
void Write(uint8_t* command, uint32_t offset, const void* value) {
  std::memcpy(command + offset, value, 4);
}

// The command type sits in byte 3, the animation index at offset 8 and the sample time at offset
// 12.
void AppendSample(AnimCommandStream& stream, uint32_t index, float time) {
  uint8_t* command = stream.Alloc(40);
  command[3] = SampleAnimation;
  Write(command, 8, &index);
  Write(command, 12, &time);
}

class PoseExecutorTest : public testing::Test {
 protected:
  PoseExecutorTest() {
    Matrix34 identity;
    identity.SetIdentity();
    // Three bones, matching the tracks for bones 0 to 2 that Linear makes.
    for (const char* name : {"root", "spine", "head"}) skeleton_.AddBone(name, identity);
    stream_.Init(256);
    // The input points at the fixture's own members, which live as long as the test does.
    input_.skeleton = &skeleton_;
    input_.animations = &animations_;
  }

  Skeleton skeleton_;
  TwoAnimations animations_;
  AnimCommandStream stream_;
  PoseExecutorInput input_;
};

TEST_F(PoseExecutorTest, BlendMovesTheEarlierSampleTowardsTheLaterByItsWeight) {
  AppendSample(stream_, 0, 0.25f);
  AppendSample(stream_, 1, 0.5f);
  // The blend comes after both samples because it works on poses that are already there. The
  // weight of 0.25 goes at offset 8.
  uint8_t* blend = stream_.Alloc(16);
  blend[3] = Blend;
  const float weight = 0.25f;
  Write(blend, 8, &weight);

  ReferencePoseExecutor executor;
  std::vector<BonePose> poses;
  ASSERT_TRUE(executor.Execute(stream_, input_, poses));
  ASSERT_EQ(poses.size(), 3u);
  for (int bone = 0; bone < 3; ++bone) {
    // A at 0.25: x = 1 * bone, 10 degrees; B at 0.5: x = 4 * bone, -40 degrees.
    EXPECT_NEAR(poses[bone].translation.x, (1.0f + 0.25f * 3.0f) * bone, 1e-5f) << bone;
    // Both samples turn about z, so the angles can be blended directly: 10 - 12.5 = -2.5 degrees.
    const Quaternion expected = AboutZ(10.0f + 0.25f * -50.0f);
    EXPECT_NEAR(poses[bone].rotation.z, expected.z, 1e-5f) << bone;
    EXPECT_NEAR(poses[bone].rotation.w, expected.w, 1e-5f) << bone;
  }
}

TEST_F(PoseExecutorTest, NormalizedSamplesTakeTheScopeTimeAndOtherTypesPassThrough) {
  uint8_t* push = stream_.Alloc(16);
  push[3] = TimePush;
  // The time runs past the end of the one-second animation, so the looped sample has to wrap 1.25
  // to 0.25.
  const float time = 1.25f, step = 0.25f;
  Write(push, 8, &time);
  Write(push, 12, &step);
  // Only the animation index is written. The time comes from the TimePush scope around the
  // command, which TimePop closes.
  uint8_t* looped = stream_.Alloc(40);
  looped[3] = SampleNormalizedLooped;
  uint32_t index = 0;
  Write(looped, 8, &index);
  stream_.Alloc(8)[3] = TimePop;
  stream_.Alloc(32)[3] = IkTwoBone;

  ReferencePoseExecutor executor;
  std::vector<BonePose> poses;
  ASSERT_TRUE(executor.Execute(stream_, input_, poses));
  // At 0.25, A has moved a quarter of the way to 4 * 2, which puts bone 2 at 2.
  EXPECT_NEAR(poses[2].translation.x, 2.0f, 1e-5f);  // A at 0.25 of its length
  EXPECT_EQ(executor.PassedThrough(IkTwoBone), 1u);

  // A blend with a single pose has nothing to blend with.
  stream_.Restart();
  stream_.Alloc(8)[3] = EmptyPose;
  stream_.Alloc(16)[3] = Blend;
  // A blend that can't be carried out is counted as dropped and does not make Execute fail. The
  // lone empty pose remains the result.
  ASSERT_TRUE(executor.Execute(stream_, input_, poses));
  EXPECT_EQ(executor.Dropped(), 1u);
  EXPECT_EQ(poses[1].translation.x, 0.0f);
}

TEST_F(PoseExecutorTest, RecordingExecutorDecodesEveryCommand) {
  AppendSample(stream_, 1, 0.5f);
  // There is no matching TimePush, which doesn't matter here because the recorder only lists the
  // commands.
  stream_.Alloc(8)[3] = TimePop;
  RecordingPoseExecutor recorder;
  // SetPoseExecutor returns the executor it replaces. The old one must go back before the recorder
  // leaves scope, and that second call also proves that the recorder was installed.
  PoseExecutor* previous = SetPoseExecutor(&recorder);
  std::vector<BonePose> poses;
  GetPoseExecutor()->Execute(stream_, input_, poses);
  EXPECT_EQ(SetPoseExecutor(previous), &recorder);
  ASSERT_EQ(recorder.commands.size(), 2u);
  EXPECT_EQ(recorder.commands[0].type, SampleAnimation);
  EXPECT_EQ(recorder.commands[0].WordAt(8), 1u);
  EXPECT_EQ(recorder.commands[0].FloatAt(12), 0.5f);
  EXPECT_EQ(recorder.commands[1].type, TimePop);
}

}  // namespace
}  // namespace tsr
