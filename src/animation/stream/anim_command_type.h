#pragma once
// The pose command types and the size each producer appends (header included).

#include <cstdint>

namespace tsr {

enum AnimCommandType : uint8_t {
  EmptyPose = 1,
  SampleAnimation = 2,
  SampleNormalizedLooped = 3,
  SampleNormalizedClamped = 4,
  Blend = 5,
  BufferSave = 6,
  BufferUse = 7,
  ContextBegin = 8,
  TimePush = 9,
  TimePop = 10,
  TimeSave = 11,
  TimeUse = 12,
  WeaponIk = 13,
  ProcTransformBones = 14,
  ProcTransformIkTargets = 15,
  Ik2Target = 16,
  IkTargetFromBone = 17,
  IkTwoBone = 18,
  IkLookAt = 19,
  IkPole = 20,
  Ik2Plane = 21,
  IkFabrik = 22,
  IkRotation = 23,
  IkLock = 24,
  Attachment = 25,
  BindPose = 26,
  Memory = 27,
  Rbf = 29,
};

inline constexpr uint32_t kAnimCommandTypeLimit = 30;
// The largest command (Ik2Target); a block must hold it.
inline constexpr uint32_t kLargestAnimCommand = 144;

// The size of a command of `type`, or 0 for a type no producer emits.
uint32_t AnimCommandSize(uint8_t type);

}  // namespace tsr
