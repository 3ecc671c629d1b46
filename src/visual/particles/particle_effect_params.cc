// The live emitter's parameters by EmitterParam code: one table row per code.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "visual/particles/emitter_param.h"
#include "visual/particles/particle_effect_component.h"

namespace tsr {
namespace {

// Selects which field of a ParamRow is in use and what a script's untyped value holds: a Vector3
// for kVector, an int32_t for kFlag and kLive, a float for the other kinds except kNone, which
// carries nothing.
enum class ParamKind : uint8_t {
  kNone,
  kVector,
  kFloat,
  kFlag,
  kEmittingTime,
  kCurrentTime,
  kLive
};

// One table entry. The kind decides which of vector, number and flag is read; the unused ones stay
// null or 0 and must not be followed.
struct ParamRow {
  ParamKind kind = ParamKind::kNone;
  Vector3 ParticleEmitter::*vector = nullptr;
  float ParticleEmitter::*number = nullptr;
  uint32_t flag = 0;
  // Live value = script value x scale (degrees to radians for angles).
  float scale = 1.0f;
  // Values below it are held to it: lifetimes, rates and sizes below 0 mean nothing, and a
  // negative lifetime would keep its particle's slot forever.
  float minimum = -std::numeric_limits<float>::infinity();
};

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
using E = ParticleEmitter;

// The minimum keeps its default of minus infinity here, and SetParam doesn't apply it to vectors:
// their components may be negative.
constexpr ParamRow Vec(Vector3 E::*member, float scale = 1.0f) {
  return {ParamKind::kVector, member, nullptr, 0, scale};
}
constexpr ParamRow Num(float E::*member, float scale = 1.0f) {
  return {ParamKind::kFloat, nullptr, member, 0, scale};
}
// A float that is never below 0.
constexpr ParamRow NonNegative(float E::*member) {
  return {ParamKind::kFloat, nullptr, member, 0, 1.0f, 0.0f};
}
// The bit is a mask, not a bit number: GetParam and SetParam combine it directly with
// emitterFlags.
constexpr ParamRow Flag(uint32_t bit) {
  return {ParamKind::kFlag, nullptr, nullptr, bit, 1.0f};
}
constexpr ParamRow Kind(ParamKind kind) {
  return {kind, nullptr, nullptr, 0, 1.0f};
}

// FindParam indexes this with the code itself, so the rows must stand in the order of the codes;
// the empty first row keeps index 0 occupied. A row inserted or dropped in the middle shifts every
// later code to the wrong member, and a row missing at the end turns silently into kNone.
constexpr ParamRow kParams[kLastEmitterParam + 1] = {
    {},
    Vec(&E::shapeSize),                 // SHAPE_SIZE
    Vec(&E::coneAngle, kDegToRad),      // CONEANGLE
    Vec(&E::offset),                    // EMITOFFSET
    Num(&E::velocity),                  // VELOCITY
    Num(&E::velocityAffect),            // VELOCITY_AFFECT
    Num(&E::velocityRnd),               // VELOCITY_RND
    Num(&E::rotationSpeed, kDegToRad),  // AVELOCITY
    NonNegative(&E::size),              // SIZE
    NonNegative(&E::sizeRnd),           // SIZE_RND
    Num(&E::stretch),                   // STRETCH
    Flag(kEmitterRandomAngle),          // RANDOM_ANGLE
    Flag(kEmitterRandomRotDir),         // RANDOM_ROT
    Flag(kEmitterLocalTransform),       // LOCAL_TRANSFORM
    NonNegative(&E::airResistance),     // AIR_RESISTANCE
    NonNegative(&E::airResistanceRnd),  // AIR_RESISTANCE_RND
    Num(&E::gravityScale),              // GRAVITY_SCALE
    Num(&E::gravityScaleRnd),           // GRAVITY_SCALE_RND
    NonNegative(&E::birthRate),         // BIRTH_RATE
    NonNegative(&E::birthRateRnd),      // BIRTH_RATE_RND
    NonNegative(&E::lifetime),          // LIFETIME
    NonNegative(&E::lifetimeRnd),       // LIFETIME_RND
    Flag(kEmitterLifetimeByAnim),       // LIFETIME_BY_ANIM
    Flag(kEmitterAnimOnce),             // ANIM_ONCE
    Flag(kEmitterRandomFrame),          // RAND_FRAME
    Kind(ParamKind::kEmittingTime),     // EMITTING_TIME
    Flag(kEmitterRepeat),               // REPEAT
    Kind(ParamKind::kCurrentTime),      // CURRENT_TIME
    Kind(ParamKind::kLive),             // ACTIVE_PARTICLES
    Flag(kEmitterWind),                 // WIND
    Num(&E::spring),                    // SPRING
    Num(&E::scaleX),                    // SCALE_X
    Num(&E::scaleY),                    // SCALE_Y
    Num(&E::centerX),                   // CENTER_X
    Num(&E::centerY),                   // CENTER_Y
    Num(&E::maxLv),                     // MAX_LV
};

const ParamRow* FindParam(int32_t code) {
  // Both ends are tested before the code is used as an index; a negative code would otherwise read
  // ahead of the table.
  if (code < kFirstEmitterParam || code > kLastEmitterParam) return nullptr;
  return &kParams[code];
}

// Copies the bytes because the pointer is untyped: a cast and a direct read would need a correctly
// aligned float at that address.
float ReadFloat(const void* value) {
  float f;
  std::memcpy(&f, value, sizeof f);
  return f;
}

// NaN and the infinities pass every clamp: a value that is not finite is refused whole.
bool IsFiniteValue(const ParamRow& row, const void* value) {
  switch (row.kind) {
    case ParamKind::kVector: {
      Vector3 v;
      std::memcpy(&v, value, sizeof v);
      return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    case ParamKind::kFloat:
    case ParamKind::kEmittingTime:
    case ParamKind::kCurrentTime:
      return std::isfinite(ReadFloat(value));
    // Flags and counts are integers, for which each bit pattern is a usable number.
    case ParamKind::kFlag:
    case ParamKind::kLive:
    case ParamKind::kNone:
      return true;
  }
  return true;
}

// Writes a Vector3 for kVector, four bytes for the other kinds and nothing for kNone, so the
// caller's buffer must be large enough for the code it asks for.
void GetParam(const ParticleEmitter& emitter, const ParamRow& row, void* value) {
  switch (row.kind) {
    case ParamKind::kVector: {
      // Undoes the scale SetParam applied, so scripts read back degrees: a cone angle set to 90 is
      // stored as about 1.571 and returned as 90, apart from rounding.
      const Vector3 v = emitter.*row.vector * (1.0f / row.scale);
      std::memcpy(value, &v, sizeof v);
      break;
    }
    case ParamKind::kFloat: {
      const float f = emitter.*row.number / row.scale;
      std::memcpy(value, &f, sizeof f);
      break;
    }
    case ParamKind::kFlag: {
      // Reduced to 1 or 0, so the position of the bit in emitterFlags doesn't leak to the script.
      const int32_t on = (emitter.emitterFlags & row.flag) != 0 ? 1 : 0;
      std::memcpy(value, &on, sizeof on);
      break;
    }
    case ParamKind::kEmittingTime:
      std::memcpy(value, &emitter.emittingTime, sizeof(float));
      break;
    case ParamKind::kCurrentTime:
      std::memcpy(value, &emitter.currentTime, sizeof(float));
      break;
    case ParamKind::kLive: {
      const auto count = static_cast<int32_t>(emitter.liveCount);
      std::memcpy(value, &count, sizeof count);
      break;
    }
    case ParamKind::kNone:
      break;
  }
}

// Expects a value that SetEmitterParam has already found finite; the clamps below don't stop NaN.
void SetParam(ParticleEmitter& emitter, const ParamRow& row, const void* value) {
  switch (row.kind) {
    case ParamKind::kVector: {
      Vector3 v;
      std::memcpy(&v, value, sizeof v);
      emitter.*row.vector = v * row.scale;
      // UpdateEmitter adds the offset only when kEmitterHasOffset is set, so the bit has to follow
      // the vector each time it changes, as Init does at the start. Without this an offset set on
      // an emitter that began with none would have no effect.
      if (row.vector == &E::offset) {
        const bool any = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
        emitter.emitterFlags = any ? emitter.emitterFlags | kEmitterHasOffset
                                   : emitter.emitterFlags & ~kEmitterHasOffset;
      }
      break;
    }
    case ParamKind::kFloat:
      // The minimum is compared in script units, before scaling: a lifetime of -2 is stored as 0.
      emitter.*row.number = std::max(ReadFloat(value), row.minimum) * row.scale;
      break;
    case ParamKind::kFlag: {
      // Any non-zero integer sets the flag, not just 1.
      int32_t on;
      std::memcpy(&on, value, sizeof on);
      emitter.emitterFlags =
          on != 0 ? emitter.emitterFlags | row.flag : emitter.emitterFlags & ~row.flag;
      break;
    }
    case ParamKind::kEmittingTime:
      // Never negative: a repeating emitter divides its time by it.
      emitter.emittingTime = std::max(0.0f, ReadFloat(value));
      break;
    case ParamKind::kCurrentTime:
      // std::clamp needs its upper bound to be no smaller than its lower one, which holds because
      // Init and the case above keep emittingTime at 0 or more. With an emitting time of 2, a
      // requested time of 5 becomes 2.
      emitter.currentTime = std::clamp(ReadFloat(value), 0.0f, emitter.emittingTime);
      break;
    // The live count follows from the ring of particles, so it can't be written; SetEmitterParam
    // turns kLive away before this point.
    case ParamKind::kLive:
    case ParamKind::kNone:
      break;
  }
}

}  // namespace

// On false the value is left untouched. Unlike SetEmitterParam, an index of -1 is refused here,
// since one buffer can't hold the answers of several emitters.
bool ParticleEffectComponent::GetEmitterParam(int32_t index, int32_t code, void* value) const {
  const ParamRow* row = FindParam(code);
  if (row == nullptr || index < 0 || static_cast<uint32_t>(index) >= emitters_.size()) {
    return false;
  }
  GetParam(emitters_[static_cast<uint32_t>(index)], *row, value);
  return true;
}

bool ParticleEffectComponent::SetEmitterParam(int32_t index, int32_t code, const void* value) {
  const ParamRow* row = FindParam(code);
  // The null test must come first, as the other two read the row. Checking the value before any
  // emitter is touched means a bad one changes none of them, even when the call addresses all.
  if (row == nullptr || row->kind == ParamKind::kLive || !IsFiniteValue(*row, value)) return false;
  // -1 addresses all emitters of the effect and succeeds even when there are none.
  if (index == -1) {
    for (ParticleEmitter& emitter : emitters_) SetParam(emitter, *row, value);
    return true;
  }
  // The sign is tested before the cast, which would turn a negative index into a very large
  // unsigned one.
  if (index < 0 || static_cast<uint32_t>(index) >= emitters_.size()) return false;
  SetParam(emitters_[static_cast<uint32_t>(index)], *row, value);
  return true;
}

}  // namespace tsr
