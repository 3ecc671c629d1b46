#pragma once
// ParticleStore: the particle records of one emitter, kept as one float stream per field (and
// small arrays for the byte fields), so that four consecutive slots load straight into vector
// lanes. Records go in and out whole as Particle values.
//
//   store.Allocate(capacity);
//   store.Set(slot, particle);
//   __m128 x = _mm_load_ps(store.Stream(ParticleStore::kPositionX) + 4 * chunk);

#include <cstdint>
#include <memory>

#include "system/math/math_types.h"

namespace tsr {

struct Particle {
  Vector3 position{};  // world, or the emitter frame for local-transform emitters
  float invLifetime = 0.0f;
  Vector3 velocity{};
  float angle = 0.0f;    // sprite rotation (radians)
  float gravity = 0.0f;  // m/s², negative is down
  float airResistance = 0.0f;
  float rotationSpeed = 0.0f;
  float birthFraction = 0.0f;
  float size = 0.0f;
  uint16_t frame = 0;
  uint8_t uFlip = 0;
  uint8_t collisionSuppressed = 0;
};

class ParticleStore {
 public:
  enum StreamIndex : uint32_t {
    kPositionX,
    kPositionY,
    kPositionZ,
    kInvLifetime,
    kVelocityX,
    kVelocityY,
    kVelocityZ,
    kAngle,
    kGravity,
    kAirResistance,
    kRotationSpeed,
    kBirthFraction,
    kSize,
    kStreamCount
  };

  // Room for `capacity` records, rounded up to whole chunks of four; every field 0.
  void Allocate(uint32_t capacity);
  // The slots of the streams: capacity rounded up to a multiple of 4.
  uint32_t PaddedCapacity() const { return padded_; }

  float* Stream(StreamIndex index) { return floats_.get() + index * padded_; }
  const float* Stream(StreamIndex index) const { return floats_.get() + index * padded_; }

  Particle Get(uint32_t slot) const;
  void Set(uint32_t slot, const Particle& particle);

  Vector3 Position(uint32_t slot) const {
    return {Stream(kPositionX)[slot], Stream(kPositionY)[slot], Stream(kPositionZ)[slot]};
  }
  Vector3 Velocity(uint32_t slot) const {
    return {Stream(kVelocityX)[slot], Stream(kVelocityY)[slot], Stream(kVelocityZ)[slot]};
  }
  float& Field(StreamIndex index, uint32_t slot) { return Stream(index)[slot]; }
  uint8_t& CollisionSuppressed(uint32_t slot) { return suppressed_[slot]; }

 private:
  struct AlignedDelete {
    void operator()(float* block) const;
  };

  uint32_t padded_ = 0;
  std::unique_ptr<float[], AlignedDelete> floats_;
  std::unique_ptr<uint16_t[]> frames_;
  std::unique_ptr<uint8_t[]> u_flips_;
  std::unique_ptr<uint8_t[]> suppressed_;
};

}  // namespace tsr
