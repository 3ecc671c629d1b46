/*
 * Stores particles as thirteen float streams in one aligned block, with three separate arrays for
 * the small integer fields. Allocate has to run before Get or Set, and a second call replaces the
 * old contents with zeroes. Get gathers one record from the arrays and Set scatters one back; a
 * slot must be below PaddedCapacity().
 */
#include "visual/particles/particle_store.h"

#include <cstring>

#include "system/memory/memory.h"

namespace tsr {

void ParticleStore::AlignedDelete::operator()(float* block) const {
  MemFreeAligned(block);
}

void ParticleStore::Allocate(uint32_t capacity) {
  // A capacity of 5 becomes 8, and 8 stays 8. Each stream is thus a multiple of 16 bytes long,
  // which keeps the start of every stream 16-byte aligned.
  padded_ = (capacity + 3) & ~3u;
  const size_t bytes = sizeof(float) * kStreamCount * padded_;
  // The engine heap ends the process rather than fail for good: the block is there.
  void* block = MemAllocAligned(bytes, 16);
  std::memset(block, 0, bytes);
  floats_.reset(static_cast<float*>(block));
  frames_ = std::make_unique<uint16_t[]>(padded_);
  u_flips_ = std::make_unique<uint8_t[]>(padded_);
  suppressed_ = std::make_unique<uint8_t[]>(padded_);
}

Particle ParticleStore::Get(uint32_t slot) const {
  Particle p;
  p.position = Position(slot);
  p.invLifetime = Stream(kInvLifetime)[slot];
  p.velocity = Velocity(slot);
  p.angle = Stream(kAngle)[slot];
  p.gravity = Stream(kGravity)[slot];
  p.airResistance = Stream(kAirResistance)[slot];
  p.rotationSpeed = Stream(kRotationSpeed)[slot];
  p.birthFraction = Stream(kBirthFraction)[slot];
  p.size = Stream(kSize)[slot];
  p.frame = frames_[slot];
  p.uFlip = u_flips_[slot];
  p.collisionSuppressed = suppressed_[slot];
  return p;
}

void ParticleStore::Set(uint32_t slot, const Particle& p) {
  // The order here must match StreamIndex, because the loop takes an entry's position as its
  // stream.
  const float values[kStreamCount] = {
      p.position.x,    p.position.y,    p.position.z, p.invLifetime, p.velocity.x,
      p.velocity.y,    p.velocity.z,    p.angle,      p.gravity,     p.airResistance,
      p.rotationSpeed, p.birthFraction, p.size};
  for (uint32_t i = 0; i < kStreamCount; ++i) {
    Stream(static_cast<StreamIndex>(i))[slot] = values[i];
  }
  frames_[slot] = p.frame;
  u_flips_[slot] = p.uFlip;
  suppressed_[slot] = p.collisionSuppressed;
}

}  // namespace tsr
