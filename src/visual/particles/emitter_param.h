#pragma once
// EmitterParam: the codes by which scripts read and change an emitter's parameters, in the
// order of the script enum "EmitterParam".

#include <cstdint>

namespace tsr {

enum EmitterParam : int32_t {
  SHAPE_SIZE = 1,
  CONEANGLE = 2,
  EMITOFFSET = 3,
  VELOCITY = 4,
  VELOCITY_AFFECT = 5,
  VELOCITY_RND = 6,
  AVELOCITY = 7,
  SIZE = 8,
  SIZE_RND = 9,
  STRETCH = 10,
  RANDOM_ANGLE = 11,
  RANDOM_ROT = 12,
  LOCAL_TRANSFORM = 13,
  AIR_RESISTANCE = 14,
  AIR_RESISTANCE_RND = 15,
  GRAVITY_SCALE = 16,
  GRAVITY_SCALE_RND = 17,
  BIRTH_RATE = 18,
  BIRTH_RATE_RND = 19,
  LIFETIME = 20,
  LIFETIME_RND = 21,
  LIFETIME_BY_ANIM = 22,
  ANIM_ONCE = 23,
  RAND_FRAME = 24,
  EMITTING_TIME = 25,
  REPEAT = 26,
  CURRENT_TIME = 27,
  ACTIVE_PARTICLES = 28,
  WIND = 29,
  SPRING = 30,
  SCALE_X = 31,
  SCALE_Y = 32,
  CENTER_X = 33,
  CENTER_Y = 34,
  MAX_LV = 35,
};

inline constexpr int32_t kFirstEmitterParam = SHAPE_SIZE;
inline constexpr int32_t kLastEmitterParam = MAX_LV;

// True for the codes whose value is a Vector3 (the others pass one float, booleans as 0 or 1).
inline constexpr bool IsVectorEmitterParam(int32_t code) {
  return code == SHAPE_SIZE || code == CONEANGLE || code == EMITOFFSET;
}

}  // namespace tsr
