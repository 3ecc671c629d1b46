#pragma once
// The random draws of particle emission: a 32-bit linear congruential generator
// (x <- x * 214013 + 2531011) whose 15-bit outputs give draws in [0, 1], and a four-lane one of
// the same recurrence for spawn positions. Updates running in parallel each draw from their own
// thread's state, so the order of draws within one update is fixed.

#include <emmintrin.h>

#include <cstdint>

namespace tsr {

// The next 15-bit value (bits 16-30 of the new state).
uint32_t ParticleRandom15();
// A draw in [0, 1]: the 15-bit value / 32767.
float ParticleRandom();
// Restarts the calling thread's generators (tests, benchmarks).
void SeedParticleRandom(uint32_t seed);

// Four draws in [0, 1], one per lane.
__m128 ParticleRandom4();

}  // namespace tsr
