/*
 * Keeps two independent generators per thread, one scalar and one of four lanes; each advances
 * only when drawn from, and seeding restarts both.
 */
#include "visual/particles/particle_random.h"

namespace tsr {
namespace {

constexpr uint32_t kMultiplier = 214013;
constexpr uint32_t kIncrement = 2531011;
constexpr uint32_t kLaneStarts[4] = {3821694563u, 2133074428u, 1662340153u, 23456u};

struct RandomState {
  uint32_t scalar = 0;
  alignas(16) uint32_t lanes[4] = {kLaneStarts[0], kLaneStarts[1], kLaneStarts[2], kLaneStarts[3]};
};

thread_local RandomState state;

}  // namespace

uint32_t ParticleRandom15() {
  state.scalar = state.scalar * kMultiplier + kIncrement;
  // From state 0 the step gives 2531011, and 2531011 >> 16 = 38 is the draw.
  return (state.scalar >> 16) & 0x7FFF;
}

float ParticleRandom() {
  return static_cast<float>(ParticleRandom15()) / 32767.0f;
}

void SeedParticleRandom(uint32_t seed) {
  state.scalar = seed;
  // The lanes restart at the same values whatever the seed, so only the scalar draws vary with it.
  for (int i = 0; i < 4; ++i) state.lanes[i] = kLaneStarts[i];
}

__m128 ParticleRandom4() {
  alignas(16) int32_t bits[4];
  for (int i = 0; i < 4; ++i) {
    state.lanes[i] = state.lanes[i] * kMultiplier + kIncrement;
    // Fifteen bits stay non-negative in the signed conversion below.
    bits[i] = static_cast<int32_t>((state.lanes[i] >> 16) & 0x7FFF);
  }
  const __m128i values = _mm_load_si128(reinterpret_cast<const __m128i*>(bits));
  return _mm_mul_ps(_mm_cvtepi32_ps(values), _mm_set1_ps(1.0f / 32767.0f));
}

}  // namespace tsr
